// The terminal path on a pseudo terminal: raw mode and its undoing, keys from the terminal into
// key strokes, frames out to it.
#include "platform/host/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

namespace pc {
namespace {

// Gives each test a fresh pseudo terminal of 80 by 25 cells. The test plays the terminal at the
// master end, reading what is drawn and writing what is typed, while the device under test opens
// the slave end by its path.
class PseudoTerminal : public testing::Test {
 protected:
  void SetUp() override {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slavePath = ptsname(master);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    // This descriptor is the fixture's own and stays open through the test, so the modes can be
    // read before the device opens and after it has gone.
    slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
  }
  void TearDown() override {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  // Collects output until 100 ms pass with nothing new, so a frame that arrives in several pieces
  // is still returned whole.
  std::string drain() {
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  tcflag_t localModes() {
    termios t{};
    tcgetattr(slave, &t);
    return t.c_lflag;
  }
  int master = -1, slave = -1;
  std::string slavePath;
};

TEST_F(PseudoTerminal, RawModeKeysFramesAndRestore) {
  tcflag_t before = localModes();
  ASSERT_TRUE(before & ICANON);
  auto opened = TerminalDevice::open(slavePath.c_str());
  ASSERT_TRUE(opened) << opened.error();
  std::unique_ptr<TerminalDevice> tty = std::move(*opened);
  EXPECT_FALSE(localModes() & (ICANON | ECHO));
  auto second = TerminalDevice::open(slavePath.c_str());
  ASSERT_FALSE(second) << "a second terminal at the same time";
  EXPECT_EQ(second.error(), "the terminal is already in use");
  {
    Machine m(ClockMode::RealTime);
    TerminalSession session(m, *tty);
    Bios bios(m);
    m.mem().ww(0xB8000, 0x1E41);  // 'A' in yellow on blue
    session.drawNow();
    std::string frame = drain();
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(frame.find("\x1b[93;44mA"), std::string::npos);

    ASSERT_EQ(::write(master, "\x1b[1;5Dq", 7), 7);
    std::vector<KeyStroke> keys;
    for (int tries = 0; tries < 500 && keys.size() < 2; ++tries) {
      session.wait(10 * kMillisecond);
      while (auto k = session.next()) keys.push_back(*k);
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, 0x7300);
    EXPECT_EQ(keys[0].shift, 0x04);
    EXPECT_EQ(keys[1].key, 0x1071);
    EXPECT_FALSE(session.exhausted());
  }
  tty.reset();
  EXPECT_EQ(localModes(), before);
  EXPECT_NE(drain().find("\x1b[?25h"), std::string::npos);
}

// What the program drew before it waits for a key is shown at once, not a frame interval
// later: at its first wait, and at the first wait after each key it got.
TEST_F(PseudoTerminal, AWaitForAKeyShowsTheScreenAtOnce) {
  auto opened = TerminalDevice::open(slavePath.c_str());
  ASSERT_TRUE(opened) << opened.error();
  std::unique_ptr<TerminalDevice> tty = std::move(*opened);
  Machine m(ClockMode::RealTime);
  TerminalSession session(m, *tty);
  Bios bios(m);
  m.boundary();  // the start: nothing to show yet
  EXPECT_EQ(drain().find("\x1b[2J"), std::string::npos);
  m.mem().ww(0xB8000, 0x1E41);
  session.wait(kMillisecond);
  EXPECT_NE(drain().find("A"), std::string::npos);
  m.mem().ww(0xB8002, 0x1E42);
  session.wait(kMillisecond);  // no key came: the frame interval holds the change back
  ASSERT_EQ(::write(master, "q", 1), 1);
  std::optional<KeyStroke> key;
  for (int tries = 0; tries < 200 && !key; ++tries) {
    session.wait(kMillisecond);
    key = session.next();
  }
  ASSERT_TRUE(key);
  session.drawNow();  // a frame just now: the interval would hold the next one back
  m.mem().ww(0xB8004, 0x1E43);
  session.wait(kMillisecond);
  EXPECT_NE(drain().find("C"), std::string::npos);
}

// A process that a fatal signal ends leaves the terminal as it found it: a child opens the
// terminal in raw mode and is ended by each signal.
TEST_F(PseudoTerminal, FatalSignalsPutTheTerminalBack) {
  const tcflag_t before = localModes();
  for (int sig : {SIGTERM, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      auto tty = TerminalDevice::open(slavePath.c_str());
      if (!tty) ::_exit(100);
      ::raise(sig);
      ::_exit(101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that could not open the terminal, or outlived the signal, exits normally and fails
    // here; the raw status printed is then 100 * 256 = 25600 or 101 * 256 = 25856.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig) << ": status " << status;
    EXPECT_EQ(localModes(), before) << strsignal(sig);
  }
}

}  // namespace
}  // namespace pc
