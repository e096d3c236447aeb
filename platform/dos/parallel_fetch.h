// A few threads that share out work the calling thread waits for: the stats and attribute
// reads of a directory's entries, which cost a system call each, fetched side by side where the
// host has cores to spare. The threads start with the first work and end with the object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pc::fshost {

class ParallelFetch {
 public:
  ParallelFetch();
  ~ParallelFetch();
  ParallelFetch(const ParallelFetch&) = delete;
  ParallelFetch& operator=(const ParallelFetch&) = delete;

  // Calls job(begin, end) over [0, n) in pieces, on the workers and on the calling thread, and
  // returns once every piece is done. The job must be safe to run on several threads at once.
  void run(size_t n, const std::function<void(size_t, size_t)>& job);

 private:
  void work();
  bool takePiece();

  size_t workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool stop_ = false;
  uint64_t round_ = 0;  // raised for each run
  const std::function<void(size_t, size_t)>* job_ = nullptr;
  size_t size_ = 0, piece_ = 0;
  std::atomic<size_t> next_{0};
  size_t busy_ = 0;  // workers inside the current run
};

}  // namespace pc::fshost
