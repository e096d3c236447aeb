#include "platform/host/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace pc {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What the handler reaches: a signal handler can find nothing else. Written only by the
// handler (the signal) and by StopSignals (the pipe, before and after the handlers).
volatile sig_atomic_t caught = 0;
volatile sig_atomic_t wakeWrite = -1;

// Async-signal-safe: a store and a write.
void onStopSignal(int sig) {
  if (caught == 0) caught = sig;
  int savedErrno = errno;
  if (int fd = wakeWrite; fd >= 0) {
    ssize_t ignored = ::write(fd, "", 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_.reset(fds[0]);
    wakeWrite_.reset(fds[1]);
  }
  caught = 0;
  wakeWrite = wakeWrite_.get();
  struct sigaction handler {};
  handler.sa_handler = onStopSignal;
  sigemptyset(&handler.sa_mask);
  // No SA_RESTART: a blocking call returns with EINTR, and its caller looks at the note. A
  // signal the process was started ignoring (nohup's SIGHUP, SIGINT in a shell's background
  // job) stays ignored.
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], nullptr, &previous_[i]);
    bool ignored = !(previous_[i].sa_flags & SA_SIGINFO) && previous_[i].sa_handler == SIG_IGN;
    if (!ignored) ::sigaction(kStopSignals[i], &handler, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &previous_[i], nullptr);
  wakeWrite = -1;
}

int StopSignals::pending() const { return caught; }

const volatile sig_atomic_t* StopSignals::flag() const { return &caught; }

const char* signalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
}

}  // namespace pc
