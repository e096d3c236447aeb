#include "platform/dos/parallel_fetch.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace pc::fshost {

namespace {
constexpr size_t kMaxWorkers = 7;  // beside the calling thread
constexpr int kSpins = 2000;       // pauses the owner waits awake for pieces at work

// Sleeps while `word` holds `expected` (or until woken); the kernel compares and sleeps as one
// step, so no wake-up between the caller's test and the sleep is lost. No spinning: the pieces
// are short, the threads' sleep is long, and threads that wait awake take cores from the
// others on a busy host.
void sleepWhile(std::atomic<uint32_t>& word, uint32_t expected) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void wake(std::atomic<uint32_t>& word, int threads) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
}
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

inline void relax() {  // a pause in a loop that waits awake
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}
}  // namespace

size_t ParallelFetch::threads() {
  unsigned cores = std::thread::hardware_concurrency();
  return 1 + (cores > 1 ? std::min<size_t>(cores - 1, kMaxWorkers) : 0);
}

ParallelFetch::ParallelFetch() : workers_(threads() - 1) {}

ParallelFetch::~ParallelFetch() {
  wait();
  if (threads_.empty()) return;
  stop_.store(true, std::memory_order_seq_cst);
  round_.fetch_add(1, std::memory_order_seq_cst);
  wake(round_, INT_MAX);
  for (auto& t : threads_) t.join();
}

ParallelFetch::Ticket ParallelFetch::start(size_t n, std::function<void(size_t, size_t)> fn, size_t piece, When when) {
  auto job = std::make_shared<Job>();
  job->size = n;
  job->piece = std::max<size_t>(piece, 1);
  job->when = when;
  if (workers_ == 0 || n == 0) {
    if (n) fn(0, n);
    job->finished.store(n, std::memory_order_relaxed);
    return job;
  }
  job->fn = std::move(fn);
  if (threads_.empty())
    for (size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
  unfinished_.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(job);
  }
  // A thread going to sleep counts itself in before it looks at round_ again, so either it
  // sees the raise or this sees it.
  round_.fetch_add(1, std::memory_order_seq_cst);
  // One thread is woken here; a thread that takes a piece and leaves more wakes the next, so
  // that the owner does not pay for waking them all.
  if (sleepers_.load(std::memory_order_seq_cst) > 0) wake(round_, 1);
  return job;
}

ParallelFetch::Piece ParallelFetch::take(const Job* only) {
  std::lock_guard lock(mutex_);
  auto it = queue_.end();
  if (only) {
    it = std::find_if(queue_.begin(), queue_.end(), [&](const Ticket& t) { return t.get() == only; });
  } else {
    for (When when : {When::First, When::Now, When::Soon, When::Ahead}) {
      it = std::find_if(queue_.begin(), queue_.end(), [&](const Ticket& t) { return t->when == when; });
      if (it != queue_.end()) break;
    }
  }
  if (it == queue_.end()) return {};
  Job& job = **it;
  Piece p{*it, job.next, std::min(job.size, job.next + job.piece)};
  job.next = p.end;
  if (job.next == job.size) queue_.erase(it);
  p.more = !queue_.empty();
  return p;
}

void ParallelFetch::run(const Piece& p) {
  Job& job = *p.job;
  job.fn(p.begin, p.end);
  size_t count = p.end - p.begin;
  if (job.finished.fetch_add(count, std::memory_order_acq_rel) + count != job.size) return;
  job.fn = nullptr;  // what it holds goes before wait() returns
  unfinished_.fetch_sub(1, std::memory_order_acq_rel);
  // The owner, about to sleep, counts itself in before it looks at finished_ again.
  finished_.fetch_add(1, std::memory_order_seq_cst);
  if (waiting_.load(std::memory_order_seq_cst)) wake(finished_, 1);
}

void ParallelFetch::work() {
  for (;;) {
    uint32_t seen = round_.load(std::memory_order_seq_cst);
    if (stop_.load(std::memory_order_seq_cst)) return;
    if (Piece p = take(nullptr); p.job) {
      if (p.more && sleepers_.load(std::memory_order_seq_cst) > 0) wake(round_, 1);
      run(p);
      continue;
    }
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (round_.load(std::memory_order_seq_cst) == seen) sleepWhile(round_, seen);
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
  }
}

bool ParallelFetch::help(const Ticket& job) {
  if (done(job) || threads_.empty()) return false;
  Piece p = take(job.get());
  if (!p.job) return false;
  run(p);
  return true;
}

// Takes pieces (of `only`, or of any job) until `over`; once the last ones are at work on the
// threads, waits awake a short while (they are short, and waking up is not), then sleeps.
template <class Over>
void ParallelFetch::waitUntil(Over over, const Job* only) {
  while (!over()) {
    if (Piece p = take(only); p.job) {
      run(p);
      continue;
    }
    for (int spin = 0; spin < kSpins && !over(); ++spin) relax();
    uint32_t seen = finished_.load(std::memory_order_seq_cst);
    if (over()) break;
    waiting_.store(true, std::memory_order_seq_cst);
    if (!over() && finished_.load(std::memory_order_seq_cst) == seen) sleepWhile(finished_, seen);
    waiting_.store(false, std::memory_order_seq_cst);
  }
}

void ParallelFetch::wait(const Ticket& job) {
  waitUntil([&] { return done(job); }, job.get());
}

void ParallelFetch::wait() {
  waitUntil([&] { return unfinished_.load(std::memory_order_seq_cst) == 0; }, nullptr);
}

}  // namespace pc::fshost
