#include "platform/host/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace pc {

namespace {

// The signals that end the process: the terminal is put back before each of them does. Of the
// first three, those the process handles already (the runner's SIGTERM, SIGHUP and SIGINT,
// which end the run in order and put the terminal back themselves) keep their handlers.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kOrderlySignals = 3;
constexpr int kFatalSignalCount = int(std::size(kFatalSignals));

// What restoring needs, kept where a signal handler can reach it. A signal handler has no
// other way to find the terminal, so this is the one piece of process-wide state of the
// host; it only ever describes the single open terminal.
struct SavedTerminal {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios modes{};
  struct sigaction previous[std::size(kFatalSignals)]{};
  bool caught[std::size(kFatalSignals)]{};  // ours for the time the terminal is open
  bool atExitRegistered = false;
};
SavedTerminal saved;

// The PC draws on the terminal's alternate screen, so that the shell's screen comes back
// whole when it leaves: default colours, the terminal's own cursor shape, the cursor shown,
// the normal screen.
constexpr char kEnterSequence[] = "\x1b[?1049h";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

void putBackHandlers() {
  for (int i = 0; i < kFatalSignalCount; ++i)
    if (saved.caught[i]) sigaction(kFatalSignals[i], &saved.previous[i], nullptr);
}

// Only async-signal-safe calls: it also runs inside signal handlers.
void restoreSaved() {
  if (!saved.active) return;
  saved.active = 0;
  ssize_t ignored = ::write(saved.fd, kLeaveSequence, sizeof kLeaveSequence - 1);
  (void)ignored;
  tcsetattr(saved.fd, TCSAFLUSH, &saved.modes);
}

void onFatalSignal(int sig) {
  restoreSaved();
  // Let the signal do what it would have done: default action, raised again on return.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void restoreAtExit() { restoreSaved(); }

}  // namespace

Result<std::unique_ptr<TerminalDevice>, std::string> TerminalDevice::open(const char* path) {
  if (saved.active) {
    return failure(std::string("the terminal is already in use"));
  }
  UniqueFd fd(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    return failure(std::string("cannot open ") + path + ": " + std::strerror(errno));
  }
  termios modes{};
  if (tcgetattr(fd.get(), &modes) != 0) {
    return failure(std::string(path) + " is not a terminal: " + std::strerror(errno));
  }
  termios raw = modes;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  // Ctrl-C and Ctrl-Z are the PC's keys; only Ctrl-\ (SIGQUIT) still stops the host.
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;

  if (!saved.atExitRegistered) {
    std::atexit(restoreAtExit);
    saved.atExitRegistered = true;
  }
  saved.fd = fd.get();
  saved.modes = modes;
  struct sigaction handler {};
  handler.sa_handler = onFatalSignal;
  sigemptyset(&handler.sa_mask);
  for (int i = 0; i < kFatalSignalCount; ++i) {
    sigaction(kFatalSignals[i], nullptr, &saved.previous[i]);
    bool handled = (saved.previous[i].sa_flags & SA_SIGINFO) || saved.previous[i].sa_handler != SIG_DFL;
    saved.caught[i] = i >= kOrderlySignals || !handled;
    if (saved.caught[i]) sigaction(kFatalSignals[i], &handler, nullptr);
  }
  saved.active = 1;
  if (tcsetattr(fd.get(), TCSAFLUSH, &raw) != 0) {
    std::string why = std::string("cannot switch the terminal to raw mode: ") + std::strerror(errno);
    restoreSaved();
    putBackHandlers();
    return failure(std::move(why));
  }
  uint8_t erase = modes.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
  std::unique_ptr<TerminalDevice> tty(new TerminalDevice(std::move(fd), erase));
  tty->write(kEnterSequence);
  return tty;
}

TerminalDevice::~TerminalDevice() { restore(); }

void TerminalDevice::restore() {
  if (!saved.active || saved.fd != fd_.get()) return;
  restoreSaved();
  putBackHandlers();
}

void TerminalDevice::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_.get(), POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      closed_ = true;
      return;
    }
  }
}

std::string TerminalDevice::read(Nanos timeout) {
  if (closed_) return {};
  pollfd p[2] = {{fd_.get(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  int ms = int((std::clamp<Nanos>(timeout, 0, 10 * kSecond) + kMillisecond - 1) / kMillisecond);
  if (::poll(p, wakeFd_ >= 0 ? 2 : 1, ms) <= 0 || !p[0].revents) return {};
  if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    if (!(p[0].revents & POLLIN)) {
      closed_ = true;
      return {};
    }
  }
  char buf[256];
  ssize_t n = ::read(fd_.get(), buf, sizeof buf);
  if (n > 0) return std::string(buf, size_t(n));
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) closed_ = true;
  return {};
}

TerminalSize TerminalDevice::size() const {
  winsize ws{};
  if (ioctl(fd_.get(), TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {80, 25};
  return {ws.ws_col, ws.ws_row};
}

}  // namespace pc
