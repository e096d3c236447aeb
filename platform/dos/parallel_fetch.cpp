#include "platform/dos/parallel_fetch.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace pc::fshost {

namespace {
constexpr size_t kMaxWorkers = 3;  // beside the calling thread

// Sleeps while `word` holds `expected` (or until woken); the kernel compares and sleeps as one
// step, so no wake-up between the caller's test and the sleep is lost. No spinning: the pieces
// are short, the threads' sleep is long.
void sleepWhile(std::atomic<uint32_t>& word, uint32_t expected) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void wake(std::atomic<uint32_t>& word, int threads) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
}
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
}  // namespace

ParallelFetch::ParallelFetch() {
  unsigned cores = std::thread::hardware_concurrency();
  workers_ = cores > 1 ? std::min<size_t>(cores - 1, kMaxWorkers) : 0;
}

ParallelFetch::~ParallelFetch() {
  wait();
  if (threads_.empty()) return;
  stop_.store(true, std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);
  wake(round_, INT_MAX);
  for (auto& t : threads_) t.join();
}

bool ParallelFetch::takePiece() {
  size_t begin = next_.fetch_add(piece_, std::memory_order_relaxed);
  if (begin >= size_) return false;
  (*job_)(begin, std::min(size_, begin + piece_));
  return true;
}

void ParallelFetch::work() {
  uint32_t seen = 0;
  for (;;) {
    uint32_t now;
    while ((now = round_.load(std::memory_order_acquire)) == seen) sleepWhile(round_, seen);
    seen = now;
    if (stop_.load(std::memory_order_relaxed)) return;
    while (takePiece()) {
    }
    if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) wake(active_, 1);
  }
}

void ParallelFetch::start(size_t n, std::function<void(size_t, size_t)> job, size_t piece) {
  wait();
  if (workers_ == 0) {
    if (n) job(0, n);
    return;
  }
  if (n == 0) return;
  started_ = std::move(job);
  begin(n, started_, std::max<size_t>(piece, 1));
}

void ParallelFetch::begin(size_t n, const std::function<void(size_t, size_t)>& job, size_t piece) {
  if (threads_.empty())
    for (size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
  job_ = &job;
  size_ = n;
  piece_ = piece;
  next_.store(0, std::memory_order_relaxed);
  active_.store(uint32_t(workers_), std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);  // publishes the job with it
  wake(round_, INT_MAX);
  pending_ = true;
}

void ParallelFetch::wait() {
  if (!pending_) return;
  while (takePiece()) {
  }
  for (uint32_t left; (left = active_.load(std::memory_order_acquire)) != 0;) sleepWhile(active_, left);
  job_ = nullptr;
  started_ = nullptr;
  pending_ = false;
}

}  // namespace pc::fshost
