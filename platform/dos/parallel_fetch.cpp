#include "platform/dos/parallel_fetch.h"

#include <algorithm>

namespace pc::fshost {

namespace {
constexpr size_t kPiece = 8;       // entries a thread takes at a time
constexpr size_t kMaxWorkers = 3;  // beside the calling thread
}  // namespace

ParallelFetch::ParallelFetch() {
  unsigned cores = std::thread::hardware_concurrency();
  workers_ = cores > 1 ? std::min<size_t>(cores - 1, kMaxWorkers) : 0;
}

ParallelFetch::~ParallelFetch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool ParallelFetch::takePiece() {
  size_t begin = next_.fetch_add(piece_);
  if (begin >= size_) return false;
  (*job_)(begin, std::min(size_, begin + piece_));
  return true;
}

void ParallelFetch::work() {
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || round_ != seen; });
    if (stop_) return;
    seen = round_;
    ++busy_;
    lock.unlock();
    while (takePiece()) {
    }
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

void ParallelFetch::run(size_t n, const std::function<void(size_t, size_t)>& job) {
  if (workers_ == 0 || n <= kPiece) {
    if (n) job(0, n);
    return;
  }
  if (threads_.empty())
    for (size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    size_ = n;
    piece_ = kPiece;
    next_ = 0;
    ++round_;
  }
  wake_.notify_all();
  while (takePiece()) {
  }
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  job_ = nullptr;
}

}  // namespace pc::fshost
