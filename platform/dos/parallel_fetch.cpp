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
  if (threads_.empty()) return;
  stop_.store(true, std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);
  round_.notify_all();
  for (auto& t : threads_) t.join();
}

bool ParallelFetch::takePiece() {
  size_t begin = next_.fetch_add(kPiece, std::memory_order_relaxed);
  if (begin >= size_) return false;
  (*job_)(begin, std::min(size_, begin + kPiece));
  return true;
}

void ParallelFetch::work() {
  uint32_t seen = 0;
  for (;;) {
    round_.wait(seen, std::memory_order_acquire);
    seen = round_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_relaxed)) return;
    while (takePiece()) {
    }
    if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) active_.notify_one();
  }
}

void ParallelFetch::run(size_t n, const std::function<void(size_t, size_t)>& job) {
  if (workers_ == 0 || n <= kPiece) {
    if (n) job(0, n);
    return;
  }
  if (threads_.empty())
    for (size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
  job_ = &job;
  size_ = n;
  next_.store(0, std::memory_order_relaxed);
  active_.store(uint32_t(workers_), std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);  // publishes the job with it
  round_.notify_all();
  while (takePiece()) {
  }
  for (uint32_t left = active_.load(std::memory_order_acquire); left != 0;
       left = active_.load(std::memory_order_acquire))
    active_.wait(left, std::memory_order_acquire);
  job_ = nullptr;
}

}  // namespace pc::fshost
