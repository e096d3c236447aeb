// A few threads that share out work while the calling thread goes on: the stats and attribute
// reads of a directory's entries and the files opened ahead, which cost a system call each,
// fetched side by side where the host has cores to spare. The threads start with the first
// work and end with the object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace pc::fshost {

class ParallelFetch {
 public:
  ParallelFetch();
  ~ParallelFetch();
  ParallelFetch(const ParallelFetch&) = delete;
  ParallelFetch& operator=(const ParallelFetch&) = delete;

  // Calls job(begin, end) over [0, n) in pieces of `piece` on the workers and returns at once;
  // the job is kept until it is done, and wait() (or the next start) waits for that, taking
  // pieces left meanwhile on the calling thread. The job must be safe to run on several
  // threads at once. Without workers it is done before start returns.
  static constexpr size_t kPiece = 8;
  void start(size_t n, std::function<void(size_t, size_t)> job, size_t piece = kPiece);
  void wait();
  // Takes one piece of the job begun by start() on the calling thread; false when none is left.
  bool help() { return pending_ && takePiece(); }
  bool parallel() const { return workers_ > 0; }  // there are threads beside the caller's

 private:
  void work();
  bool takePiece();
  void begin(size_t n, const std::function<void(size_t, size_t)>& job, size_t piece);

  size_t workers_;
  std::vector<std::thread> threads_;
  // The hand-off is two counters the threads wait on directly: the caller raises round_ once
  // the job is in place, and each worker takes pieces until none is left, then counts itself
  // out of active_. The caller starts no round before every worker left the one before.
  std::atomic<uint32_t> round_{0};
  std::atomic<uint32_t> active_{0};
  std::atomic<bool> stop_{false};
  const std::function<void(size_t, size_t)>* job_ = nullptr;
  std::function<void(size_t, size_t)> started_;  // the job of a round begun by start()
  bool pending_ = false;                         // a round runs that no one waits for yet
  size_t size_ = 0, piece_ = kPiece;
  std::atomic<size_t> next_{0};
};

}  // namespace pc::fshost
