// A few threads that take work off the calling thread while it goes on: the stats and
// attribute reads of a directory's entries, the files opened ahead, the directories listed
// ahead, which cost a system call each, done side by side where the host has cores to spare.
// The threads start with the first job and end with the object.
//
// Jobs queue: the threads take pieces of the jobs that let resources go, then of those wanted
// now, then soon, then of those done ahead of need, each kind in the order they came. Only
// the thread that owns the object waits for jobs; a job may start more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

  // First: short work that lets host resources go. Now: DOS is about to wait for it. Soon: for
  // what DOS is likely to reach next. Ahead: for what it may reach.
  enum class When { First, Now, Soon, Ahead };
  struct Job;
  using Ticket = std::shared_ptr<Job>;

  // Queues job(begin, end) over [0, n) in pieces of `piece` and returns at once; the job is
  // kept until it is done, and let go before wait() returns. It must be safe to run on several
  // threads at once. Without workers it is done before start returns. The owner's first call
  // starts the threads; later ones may come from jobs too.
  static constexpr size_t kPiece = 8;
  Ticket start(size_t n, std::function<void(size_t, size_t)> job, size_t piece = kPiece, When when = When::Now);
  // Waits until `job` is done, taking its pieces left on the calling thread.
  void wait(const Ticket& job);
  void wait();  // every job started, and those they started
  static bool done(const Ticket& job);
  // Takes one piece of `job` on the calling thread; false when none is left to take.
  bool help(const Ticket& job);
  bool parallel() const { return workers_ > 0; }  // there are threads beside the caller's
  // The threads a fetch works on, the caller's among them: one per core, at most 8.
  static size_t threads();

 private:
  struct Piece {
    Ticket job;
    size_t begin = 0, end = 0;
    bool more = false;  // pieces are left after it
  };
  void work();
  Piece take(const Job* only);
  void run(const Piece& p);
  template <class Over>
  void waitUntil(Over over, const Job* only);

  size_t workers_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::vector<Ticket> queue_;  // jobs with pieces not taken yet, by mutex_
  std::atomic<size_t> unfinished_{0};
  // The threads sleep on round_, which start raises with each job (waking one thread, which
  // wakes the next while pieces are left); the owner sleeps on finished_, which is raised
  // whenever a job is done.
  std::atomic<uint32_t> round_{0};
  std::atomic<uint32_t> finished_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> stop_{false};
};

struct ParallelFetch::Job {
  std::function<void(size_t, size_t)> fn;
  size_t size = 0, piece = 1;
  When when = When::Now;
  size_t next = 0;  // the first index not taken, by the fetch's mutex
  std::atomic<size_t> finished{0};
};

inline bool ParallelFetch::done(const Ticket& job) {
  return !job || job->finished.load(std::memory_order_acquire) == job->size;
}

}  // namespace pc::fshost
