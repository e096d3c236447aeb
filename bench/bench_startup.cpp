// Measures how long the kavelo executable takes from its start to its first frame on a
// terminal: KAVELO on a copy of the demo machine, in a pseudo terminal of 80 x 25, timed from
// just before the exec to the moment the terminal has received the whole main window (its
// status line, drawn last). Then Esc ends it. Each start is a fresh process, as a user's is:
// the dynamic loader, the PC's construction, the DOS kernel, the start-up scan and the
// renderer all count. It prints the minimum, median and maximum of the runs; the last line is
// "start to first frame: X ms (median)". Usage: bench_startup [RUNS] [KAVELO] (default 30 runs
// of the kavelo beside this program).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The last text of the main window's first frame: its status line says that the installed
// package under the cursor is not on the media; the frame ends by hiding the cursor.
constexpr const char* kLastOfTheFirstFrame = "not found under";

// One start: the time to the first frame in milliseconds, or a negative number on failure.
double startOnce(const fs::path& kavelo, const fs::path& work) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  std::string slave = ::ptsname(master);
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ::ioctl(master, TIOCSWINSZ, &ws);
  std::vector<std::string> args = {kavelo.string(),
                                   "--drive",
                                   "C=" + (work / "C").string(),
                                   "--drive",
                                   "D=" + (work / "D").string(),
                                   "--cd",
                                   "D:\\",
                                   "--env",
                                   "DOSDIR=C:\\ORDANE",
                                   "--env",
                                   "TEMP=C:\\TEMP"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Clock::time_point start = Clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    int fd = ::open(slave.c_str(), O_RDWR);
    ::ioctl(fd, TIOCSCTTY, 0);
    for (int i = 0; i < 3; ++i) ::dup2(fd, i);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string seen;
  double ms = -1;
  Clock::time_point give_up = start + std::chrono::seconds(10);
  while (Clock::now() < give_up) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    size_t last = seen.find(kLastOfTheFirstFrame);
    if (last != std::string::npos && seen.find("\x1b[?25l", last) != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
  }
  ssize_t ignored = ::write(master, "\x1b", 1);  // Esc: leave without changing anything
  (void)ignored;
  // The lone Esc waits out the escape-sequence timeout; the output is drained meanwhile.
  int status = 0;
  bool open = true;  // the terminal's other side: closed once the child has gone
  for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
    pollfd p{master, POLLIN, 0};
    if (open && ::poll(&p, 1, 10) > 0) {
      char buf[65536];
      open = ::read(master, buf, sizeof buf) > 0;
    } else if (!open) {
      ::usleep(1000);
    }
  }
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ms = -1;
  }
  ::close(master);
  if (ms < 0 && std::getenv("BENCH_STARTUP_SHOW")) std::fwrite(seen.data(), 1, seen.size(), stderr);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 30;
  fs::path kavelo = argc > 2 ? fs::path(argv[2]) : fs::canonical("/proc/self/exe").parent_path() / "kavelo";
  if (runs < 1 || !fs::exists(kavelo)) {
    std::fprintf(stderr, "usage: bench_startup [RUNS] [KAVELO]; %s not found?\n", kavelo.c_str());
    return 1;
  }
  const fs::path demo = fs::path(ORDANE_SOURCE_DIR) / "examples" / "demo-machine";
  const fs::path work = fs::temp_directory_path() / ("bench_startup_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(demo / "C", work / "C", fs::copy_options::recursive);
  fs::copy(demo / "D", work / "D", fs::copy_options::recursive);
  std::vector<double> times;
  startOnce(kavelo, work);  // the files and the libraries into the page cache
  for (int i = 0; i < runs; ++i) {
    double ms = startOnce(kavelo, work);
    if (ms < 0) {
      std::fprintf(stderr, "bench_startup: run %d showed no first frame\n", i);
      fs::remove_all(work);
      return 1;
    }
    times.push_back(ms);
  }
  fs::remove_all(work);
  std::sort(times.begin(), times.end());
  std::printf("%s, %d runs\n", kavelo.c_str(), runs);
  std::printf("start to first frame: min %.2f ms, max %.2f ms\n", times.front(), times.back());
  std::printf("start to first frame: %.2f ms (median)\n", times[times.size() / 2]);
  return 0;
}
