/*
 * Collects inotify events on host directories and counts the SIGIOs that announce them. The
 * constructor opens the queue, installs one handler for the process and directs the signals to its
 * own thread through own. watch and unwatch choose the directories, and take notes the counter in
 * seen_ before it reads the queue. The counter is shared, so a signal meant for one instance
 * raises it for all.
 */
#include "platform/dos/host_notices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace pc::fshost {

namespace {
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// SIGIOs this process received. A signal handler can reach nothing else.
std::atomic<uint64_t> raised{0};
struct sigaction previous {};

void onSigio(int sig, siginfo_t* info, void* context) {
  raised.fetch_add(1, std::memory_order_relaxed);
  // The handler replaced at installation is still called, in the form its flags tell, so its owner
  // keeps receiving SIGIO.
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
}

bool installHandler() {
  static std::once_flag once;
  static bool ok = false;
  // Installing twice would record onSigio as its own predecessor, and it would call itself without
  // end.
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = onSigio;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ok = ::sigaction(SIGIO, &sa, &previous) == 0;
  });
  return ok;
}

bool sigioBlocked() {
  sigset_t set;
  return ::pthread_sigmask(SIG_BLOCK, nullptr, &set) != 0 || sigismember(&set, SIGIO) == 1;
}
}  // namespace

ChangeNotices::ChangeNotices(const Capabilities& caps) : caps_(caps), raised_(&raised) {
  if (!caps_.procFd) return;  // watches are added by the name of the descriptor
  fd_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd_.valid() || !installHandler()) return;
  int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags | O_ASYNC) != 0) return;
  own();
}

void ChangeNotices::own() {
  owner_ = ::pthread_self();
  f_owner_ex owner{F_OWNER_TID, ::gettid()};
  // The signal goes to this thread alone and would stay pending while blocked there, so a blocked
  // SIGIO counts as not signalled.
  signalled_ = !sigioBlocked() && ::fcntl(fd_.get(), F_SETOWN_EX, &owner) == 0;
}

int ChangeNotices::watch(int dir) {
  if (!fd_.valid()) return -1;
  std::string path = "/proc/self/fd/" + std::to_string(dir);
  // Adding a directory already watched returns the same number, so a single unwatch ends both.
  return ::inotify_add_watch(fd_.get(), path.c_str(), kWatchMask);
}

void ChangeNotices::unwatch(int watch) {
  if (fd_.valid() && watch >= 0) ::inotify_rm_watch(fd_.get(), watch);
}

std::vector<ChangeNotices::Notice> ChangeNotices::take() {
  std::vector<Notice> out;
  if (!fd_.valid()) return out;
  // Moves the signals to the calling thread, or tries again if setting them up failed before.
  if (!::pthread_equal(owner_, ::pthread_self()) || !signalled_) {
    int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags >= 0 && (flags & O_ASYNC)) own();
  }
  seen_ = raised.load(std::memory_order_acquire);  // before reading: a notice after it raises again
  // A host that changes files without pause must not hold DOS here: after a bounded number of
  // reads the rest counts as lost.
  constexpr int kMaxReads = 8;
  alignas(inotify_event) char buf[8192];
  for (int reads = 0;; ++reads) {
    if (reads == kMaxReads) {
      out.push_back({-1, IN_Q_OVERFLOW});
      break;
    }
    ssize_t n = ::read(fd_.get(), buf, sizeof buf);
    // The descriptor does not block, so an empty queue ends the loop here.
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      out.push_back({(e->mask & IN_Q_OVERFLOW) ? -1 : e->wd, e->mask});
      p += sizeof(inotify_event) + e->len;
    }
  }
  return out;
}

}  // namespace pc::fshost
