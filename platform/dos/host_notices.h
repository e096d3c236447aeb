// The host's change notices (inotify) for the directories DOS keeps, and a readiness flag for
// them that costs one load of a word per check.
//
// The notice descriptor raises SIGIO at the thread that reads it as soon as a notice is queued:
// the kernel queues notices while the changing call runs, and delivers the signal before that
// thread returns to its code, so a change made before a DOS call starts (by this thread, or by
// anyone who let it know by any system call) has raised the flag when the call looks. The
// handler can only reach process-wide state: it counts, and each ChangeNotices compares the
// count with the one it saw, so several machines in one process never miss a notice (they may
// look once for nothing). Where signals cannot be set up, pending() is always true and every
// check reads the descriptor.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/dos/fs_host.h"
#include "platform/dos/unique_fd.h"

namespace pc::fshost {

class ChangeNotices {
 public:
  explicit ChangeNotices(const Capabilities& caps = Capabilities::host());
  ChangeNotices(const ChangeNotices&) = delete;
  ChangeNotices& operator=(const ChangeNotices&) = delete;

  bool available() const { return fd_.valid(); }
  // Watches the open directory `dir` from now on; -1 when it cannot. A directory watched twice
  // gets the same number.
  int watch(int dir);
  void unwatch(int watch);

  // Whether notices may have come since the last take().
  bool pending() const {
    if (!fd_.valid()) return false;
    if (!signalled_) return true;
    return raised_->load(std::memory_order_acquire) != seen_ || !::pthread_equal(owner_, ::pthread_self());
  }
  // The notices that came since the last take(); one with watch -1 when notices were lost
  // (everything watched may have changed).
  struct Notice {
    int watch;
    uint32_t mask;  // IN_*
  };
  std::vector<Notice> take();

 private:
  void own();

  const Capabilities& caps_;
  UniqueFd fd_;
  bool signalled_ = false;  // SIGIO is set up and reaches owner_
  pthread_t owner_{};
  uint64_t seen_ = 0;
  const std::atomic<uint64_t>* raised_;  // the SIGIOs of the process
};

}  // namespace pc::fshost
