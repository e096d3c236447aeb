// KAVELO as a user runs it: the kavelo executable on a copy of the demo machine, in a terminal
// that tmux provides, with keys sent to it and the terminal's text read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_command.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) { return ordane::test::shellQuoted(s); }

// Runs a shell command; its output, and its exit status in `status`.
std::string Shell(const std::string& command, int* status = nullptr) {
  ordane::test::HostRun run = ordane::test::runHost(command);
  if (status) *status = run.status;
  return run.output;
}

fs::path SourceDir() {
  const char* s = std::getenv("ORDANE_SOURCE");
  return s ? fs::path(s) : fs::path(__FILE__).parent_path() / ".." / "..";
}

fs::path Kavelo() { return ordane::test::builtExecutable("kavelo"); }

// A tmux server of its own (its socket in a temporary directory) with one 80 x 25 pane that
// runs KAVELO on a fresh copy of the demo machine. After the program the pane shows the exit
// code and the terminal's line modes, then stays open.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    Shell("tmux -V", &status);
    if (status != 0) GTEST_SKIP() << "tmux cannot run here";
    ASSERT_TRUE(fs::exists(Kavelo())) << Kavelo();
    std::FILE* conf = std::fopen((dir_ / "tmux.conf").c_str(), "w");
    ASSERT_NE(conf, nullptr);
    std::fputs("set -g status off\nset -g default-terminal screen\n", conf);
    std::fclose(conf);
    // Whether a tmux server can run here at all.
    const std::string probe = "tmux -f /dev/null -S " + Quote((dir_ / "probe").string());
    std::string out = Shell(probe + " new-session -d " + Quote("sleep 60"), &status);
    Shell(probe + " kill-server");
    if (status != 0) GTEST_SKIP() << "tmux cannot start a session here: " << out;
  }

  void TearDown() override {
    if (started_) Shell(tmux_ + " kill-server");
  }

  // Starts KAVELO in the pane, on the demo machine's copy under work/ (kept between starts),
  // after a line of the shell's own; its process number goes to pid().
  void Start(const std::string& arguments = "") {
    // The pane's shell lives on after Ctrl-\, as an interactive one does (a trap, unlike an
    // ignored signal, is not handed on to the programs it starts).
    const std::string run = "ulimit -c 0; trap : QUIT; echo " + std::string(kShellLine) +
                            "; KAVELO=" + Quote(Kavelo().string()) + " DEMO_WORK=" + Quote(work().string()) +
                            " sh -c 'echo $$ >" + Quote((dir_ / "pid").string()) + "; exec \"$0\" \"$@\"' " +
                            Quote((SourceDir() / "examples" / "demo-machine" / "run-kavelo.sh").string()) + " " +
                            arguments +
                            "; echo \"[exit $?]\"; stty -a | tr ' ;' '\\n\\n' | grep -Ex -e '-?icanon' -e '-?echo' | "
                            "tr '\\n' ' '; echo; exec sleep 600";
    // A new server on a socket of its own each time: the last one may still be going away.
    if (started_) Shell(tmux_ + " kill-server");
    tmux_ = "tmux -f " + Quote((dir_ / "tmux.conf").string()) + " -S " +
            Quote((dir_ / ("socket" + std::to_string(++starts_))).string());
    int status = 0;
    std::string out = Shell(tmux_ + " new-session -d -s kavelo -x 80 -y 25 " + Quote("sh -c " + Quote(run)), &status);
    ASSERT_EQ(status, 0) << out;
    started_ = true;
  }

  void Keys(const std::string& tmuxKeys) { Shell(tmux_ + " send-keys -t kavelo " + tmuxKeys); }

  std::string Screen() { return Shell(tmux_ + " capture-pane -p -t kavelo"); }
  // A pane's flag, such as alternate_on (the alternate screen shows) or cursor_flag.
  std::string Flag(const std::string& name) { return Shell(tmux_ + " display -p -t kavelo '#{" + name + "}'"); }
  std::string pid() const {
    std::string text = ordane::test::runHost("cat " + Quote((dir_ / "pid").string())).output;
    return text.substr(0, text.find('\n'));
  }

  static constexpr const char* kShellLine = "the-shell-was-here";

  // Waits until the pane shows `text`; the pane's text then. The terminal shows frames as they
  // come, also in the middle of a redraw, so a test waits for what is drawn last.
  std::string WaitFor(const std::string& text) {
    std::string screen;
    for (int i = 0; i < 400; ++i) {
      screen = Screen();
      if (screen.find(text) != std::string::npos) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "the terminal never showed \"" << text << "\":\n" << screen;
    return screen;
  }

  static std::vector<std::string> Rows(const std::string& screen) {
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
      rows.push_back(screen.substr(at, nl - at));
    return rows;
  }

  fs::path work() const { return dir_ / "work"; }

 private:
  ordane::test::TempDir temp_{"kavelo-tty"};
  const fs::path& dir_ = temp_.path();
  std::string tmux_;
  bool started_ = false;
  int starts_ = 0;
};

TEST_F(Terminal, BrowsingADescriptionAndThePendingChanges) {
  Start();
  std::vector<std::string> rows = Rows(WaitFor("Package OLDSHELL not found under D:\\PACKAGES"));
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], "     Tesselva 0.9.7 (KAVELO)");
  EXPECT_TRUE(rows[1].starts_with(" ┌──────────────────┬────")) << rows[1];
  EXPECT_TRUE(rows[2].starts_with(" │ [X] Installed!   │ [X] OLDSHELL ")) << rows[2];
  EXPECT_TRUE(rows[23].ends_with("    OK    ─────  Cancel  ─┘")) << rows[23];
  // GAMES, TETRIS: its description; marked, it is the one pending change.
  Keys("Down Down Down Tab Down");
  rows = Rows(WaitFor(" D:\\PACKAGES\\GAMES\\TETRIS.ZIP"));  // the status line comes last
  EXPECT_TRUE(rows[2].starts_with(" │ [X] Installed!   │ [ ] MINES     Find the mines")) << rows[2];
  EXPECT_TRUE(rows[13].starts_with(" │ A falling blocks game for CGA, EGA and VGA text modes.")) << rows[13];
  Keys("Space v");
  rows = Rows(WaitFor("1 change."));
  EXPECT_EQ(rows[2], " │Pending package changes:                                                    │");
  EXPECT_EQ(rows[4], " │ install d:\\packages\\games\\tetris.zip                                       │");
  EXPECT_EQ(rows[6], " │1 change.                                                                   │");
  Keys("Escape");
  WaitFor("[X] TETRIS");
  // ESC ends with 1 and leaves the terminal as it was: a blank screen, line modes back.
  Keys("Escape");
  rows = Rows(WaitFor("[exit 1]"));
  EXPECT_EQ(Screen().find("Tesselva"), std::string::npos);
  WaitFor("icanon echo");
}

TEST_F(Terminal, CtrlCEndsWith200) {
  Start();
  WaitFor("Package OLDSHELL not found under D:\\PACKAGES");
  Keys("C-c");
  WaitFor("[exit 200]");
  WaitFor("icanon echo");
}

// OK installs through the package manager; the next start shows the package installed, and
// removing it again takes its files away.
TEST_F(Terminal, OkInstallsAndRemovesThroughThePackageManager) {
  Start();
  WaitFor("Package OLDSHELL not found under D:\\PACKAGES");
  Keys("Down Down Down Tab Down Space Tab Tab Space");
  std::string screen = WaitFor("[exit 0]");
  EXPECT_NE(screen.find("install d:\\packages\\games\\tetris.zip"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TETRIS installed"), std::string::npos) << screen;
  EXPECT_TRUE(fs::exists(work() / "C" / "ORDANE" / "PACKAGES" / "TETRIS.LST"));
  EXPECT_TRUE(fs::exists(work() / "C" / "ORDANE" / "BIN" / "TETRIS.EXE"));

  Start();
  WaitFor("Package OLDSHELL not found under D:\\PACKAGES");
  Keys("Down Down Down Tab Down");
  WaitFor(" D:\\PACKAGES\\GAMES\\TETRIS.ZIP");
  EXPECT_NE(Screen().find("[X] TETRIS"), std::string::npos);
  Keys("Space Tab Tab Space");
  screen = WaitFor("[exit 0]");
  EXPECT_NE(screen.find("remove TETRIS"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(work() / "C" / "ORDANE" / "PACKAGES" / "TETRIS.LST"));
  EXPECT_FALSE(fs::exists(work() / "C" / "ORDANE" / "BIN" / "TETRIS.EXE"));
}

// KAVELO draws on the terminal's alternate screen: however it ends (ESC, OK, Ctrl-C, Ctrl-\ or
// SIGTERM, which ends the host), the shell's screen comes back as it was, with its cursor,
// and nothing of KAVELO's window stays. The cursor is hidden while the window shows, in the
// installer's look too.
TEST_F(Terminal, TheShellScreenComesBackHoweverKaveloEnds) {
  struct Ending {
    const char* name;
    std::string arguments, keys;
    int code;
  };
  const Ending endings[] = {
      {"ESC", "", "Escape", 1},
      {"OK", "", "Tab Tab Tab Space", 0},
      {"Ctrl-C", "", "C-c", 200},
      {"Ctrl-\\", "", "C-\\\\", 128 + SIGQUIT},
      {"SIGTERM", "", "", 128 + SIGTERM},
      {"ESC in the installer's look", "--env 'FMEDIA=D:\\PACKAGES' /ZEL", "Escape", 1},
  };
  for (const Ending& e : endings) {
    Start(e.arguments);
    WaitFor(e.arguments.empty() ? "Package OLDSHELL not found under D:\\PACKAGES" : "[ ] UTIL");
    EXPECT_EQ(Flag("alternate_on"), "1\n") << e.name;
    EXPECT_EQ(Flag("cursor_flag"), "0\n") << e.name;
    if (e.keys.empty())
      Shell("kill -TERM " + pid());
    else
      Keys(e.keys);
    std::string screen = WaitFor("[exit " + std::to_string(e.code) + "]");
    EXPECT_EQ(Flag("alternate_on"), "0\n") << e.name;
    EXPECT_EQ(Flag("cursor_flag"), "1\n") << e.name;
    EXPECT_TRUE(screen.starts_with(std::string(kShellLine) + "\n")) << e.name << ":\n" << screen;
    EXPECT_EQ(screen.find("Tesselva"), std::string::npos) << e.name << ":\n" << screen;
    EXPECT_EQ(screen.find("PACKAGES"), std::string::npos) << e.name << ":\n" << screen;
    WaitFor("icanon echo");
  }
}

}  // namespace
