// Scripted runs of the whole host runner, in this process, with a small program of the test's
// own as the executable's program.
#include "platform/host/runner.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/layout.h"
#include "platform/machine/machine.h"
#include "platform/shell/command.h"
#include "tests/support/temp_drives.h"

namespace pc {
namespace {

// Writes "HELLO" in yellow on blue straight into video memory, shows its command tail through
// DOS, waits for a key and ends with the key's character as exit code. Its tail chooses other
// endings: "twice" waits for a second key, "fault" calls an address without code, "hang"
// polls a port nobody answers, "midi" plays a note, "signal N" sends the host signal N to the
// process after its first line and goes on.
class ProbeProgram : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    for (int i = 0; i < 5; ++i) m.mem().ww(0xB8000 + uint32_t(i * 2), uint16_t(uint8_t("HELLO"[i]) | 0x1E00));
    std::string tail = m.mem().readz(FarPtr(entry.ds, 0x81), m.mem().rb(FarPtr(entry.ds, 0x80)));
    std::string text = "tail=[" + tail + "]\r\n";
    for (size_t i = 0; i < text.size(); ++i) m.mem().wb(FarPtr(entry.cs, uint16_t(0x100 + i)), uint8_t(text[i]));
    Regs r = entry;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(text.size());
    r.ds = entry.cs;
    r.dx = 0x100;
    m.intr(0x21, r);
    if (tail.find("fault") != std::string::npos) m.farCall(FarPtr(0x5000, 0x0000), r);
    if (size_t at = tail.find("signal "); at != std::string::npos) {
      m.out(0x331, 0x3F);  // a note through the MPU-401 in UART mode
      m.in(0x330);
      for (uint8_t b : {0x90, 0x3C, 0x64}) m.out(0x330, b);
      ::raise(std::stoi(tail.substr(at + 7)));
      r.ah = 0x30;  // any call: the next boundary ends the run
      m.intr(0x21, r);
      return 'n';  // never
    }
    if (tail.find("hang") != std::string::npos)
      for (;;) m.in(0x300);                        // nobody there
    if (tail.find("midi") != std::string::npos) {  // a note through the hardware MPU-401 in UART mode
      m.out(0x331, 0x3F);
      m.in(0x330);
      for (uint8_t b : {0x90, 0x3C, 0x64}) m.out(0x330, b);
      m.idle();
      for (uint8_t b : {0x3C, 0x00}) m.out(0x330, b);
      return 0;
    }
    Regs k;
    m.intr(0x16, k);
    if (tail.find("twice") != std::string::npos) {
      k.ah = 0x00;
      m.intr(0x16, k);
    }
    return k.al;
  }
};

ProgramRegistry probeRegistry() {
  ProgramRegistry registry;
  registry.add(commandInterpreterProgram());
  registry.add(ProgramInfo{"PROBE.EXE", 0x100, [] { return std::make_unique<ProbeProgram>(); }});
  // More memory than a PC has: it cannot be started.
  registry.add(ProgramInfo{"HUGE.EXE", 0xF000, [] { return std::make_unique<ProbeProgram>(); }});
  return registry;
}

struct RunOutput {
  int status;
  std::string out, err;
};

RunOutput run(std::vector<std::string> args, const HostSetup& setup = {}, const char* program = "PROBE.EXE") {
  args.insert(args.begin(), "probe");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ProgramRegistry registry = probeRegistry();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = runHost(int(argv.size()), argv.data(), registry, program, setup);
  RunOutput r{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return r;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed
// comparison. Binary mode keeps CR and zero bytes as they are.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each test gets a fixture, and thus a directory, of its own. temp has to stay declared before
// dir, which refers to its path.
class RunnerTest : public testing::Test {
 protected:
  ordane::test::TempDir temp{"host-runner"};
  const std::filesystem::path& dir = temp.path();
};

TEST_F(RunnerTest, ScriptedKeysAndDumps) {
  auto text = dir / "screen.txt", attrs = dir / "attrs.txt";
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "q", "--dump", text.string(), "--dump-attrs",
                     attrs.string(), "ONE", "TWO"});
  EXPECT_EQ(r.status, 'q') << r.err;
  EXPECT_NE(r.out.find("ONE TWO]\n"), std::string::npos) << r.out;
  // What the program drew into video memory follows its console output.
  EXPECT_TRUE(r.out.ends_with("HELLO\n")) << r.out;
  std::string screen = readFile(text);
  EXPECT_TRUE(screen.starts_with("HELLO\n")) << screen;
  // All 25 rows are dumped, the blank ones too, each with a line end.
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  std::string attributes = readFile(attrs);
  // Two hex digits for each cell: five of 1E for HELLO, then the usual 07. A row of 80 cells
  // therefore has its line end at offset 160.
  EXPECT_TRUE(attributes.starts_with("1E1E1E1E1E07")) << attributes.substr(0, 20);
  EXPECT_EQ(attributes.find('\n'), 160u);
}

TEST_F(RunnerTest, ShotsAreWrittenAsSvgOrPngAndANameThatCannotBeUsedIsABadCommandLine) {
  auto svg = dir / "screen.svg", png = dir / "SCREEN.PNG";
  RunOutput ok = run({"--drive", "C=" + dir.string(), "--keys", "q", "--shot", svg.string()});
  EXPECT_EQ(ok.status, 'q') << ok.err;
  EXPECT_TRUE(readFile(svg).starts_with("<svg ")) << readFile(svg).substr(0, 40);
  EXPECT_NE(readFile(svg).find(">H</text>"), std::string::npos);
  ok = run({"--drive", "C=" + dir.string(), "--keys", "q", "--shot", png.string()});
  EXPECT_EQ(ok.status, 'q') << ok.err;
  EXPECT_TRUE(readFile(png).starts_with("\x89PNG\r\n\x1a\n"));

  // Checked before the program runs: it shows nothing.
  for (std::string option : {"--dump", "--dump-attrs", "--shot", "--status-file", "--midi-out", "--midi-log"}) {
    std::string name = option == "--midi-out" ? "taken.mid" : "taken.svg";  // a name of the right kind
    std::filesystem::create_directories(dir / name);
    for (auto bad : {dir / "no-such-dir" / name, dir / name}) {
      RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "q", option, bad.string()});
      EXPECT_EQ(r.status, kStatusUsage) << option << " " << bad;
      EXPECT_NE(r.err.find("cannot create " + bad.string() + ": "), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("tail="), std::string::npos) << r.out;
    }
  }
  RunOutput gif = run({"--drive", "C=" + dir.string(), "--keys", "q", "--shot", (dir / "x.gif").string()});
  EXPECT_EQ(gif.status, kStatusUsage);
  EXPECT_NE(gif.err.find("--shot wants FILE.svg or FILE.png"), std::string::npos) << gif.err;
}

// An output is written under a temporary name and put in place whole: the file it replaces
// stays until then, nothing else is left beside it, a symbolic link still leads to the new
// file, and a name that is no file (/dev/null) is written as it stands.
TEST_F(RunnerTest, OutputsReplaceTheirFilesWhole) {
  auto text = dir / "screen.txt", link = dir / "link.txt", target = dir / "target.txt";
  std::ofstream(text) << "old";
  std::ofstream(target) << "old";
  std::filesystem::create_symlink(target, link);
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "q", "--dump", text.string(), "--dump-attrs",
                     link.string(), "--midi-raw", "/dev/null", "--status-file", "/dev/null"});
  EXPECT_EQ(r.status, 'q') << r.err;
  EXPECT_TRUE(readFile(text).starts_with("HELLO\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(readFile(target).starts_with("1E1E"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.txt", "screen.txt", "target.txt"}));
}

// Each outcome has its status (the runner's own apart from the programs' exit codes), a line in
// the status file and, for the runner's own, a note on standard error that gives the status.
TEST_F(RunnerTest, EachOutcomeHasItsStatusItsWordAndItsNote) {
  auto status = dir / "status.txt";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string word;
    const char* program = "PROBE.EXE";
  };
  const std::vector<Case> cases = {
      {{"--keys", "q"}, 'q', "exit"},
      {{"--keys", "x", "twice"}, kStatusInputEnded, "input-ended"},
      {{"--keys", "x", "fault"}, kStatusMachineFault, "machine-fault"},
      {{"--keys", "x", "--watchdog", "1", "hang"}, kStatusHung, "watchdog"},
      {{"--keys", "x"}, kStatusCannotStart, "cannot-start", "HUGE.EXE"},
      {{"--keys", "{Nope}"}, kStatusUsage, "usage"},
      {{"--frobnicate", "--status-file", status.string()}, kStatusUsage, "usage"},
      {{"--keys", "x", "signal 15"}, kStatusSignal + SIGTERM, "signal"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--drive", "C=" + dir.string(), "--status-file", status.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::filesystem::remove(status);
    RunOutput r = run(args, {}, c.program);
    EXPECT_EQ(r.status, c.code) << c.word << ": " << r.err;
    EXPECT_EQ(readFile(status), c.word + " " + std::to_string(c.code) + "\n") << c.word;
    bool noted = r.err.find("(exit status " + std::to_string(c.code) + ")\n") != std::string::npos;
    EXPECT_EQ(noted, c.word != "exit") << c.word << ": " << r.err;
  }
}

// SIGTERM, SIGHUP and SIGINT end the run at the program's next call, with 128 + the signal, and
// the outputs are written whole with what the run did until then.
TEST_F(RunnerTest, StopSignalsEndTheRunAtTheNextBoundary) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    auto smf = dir / "out.mid", text = dir / "screen.txt";
    RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "x", "--midi-out", smf.string(), "--dump",
                       text.string(), "signal " + std::to_string(sig)});
    EXPECT_EQ(r.status, kStatusSignal + sig) << strsignal(sig) << ": " << r.err;
    EXPECT_NE(r.err.find(std::string("stopped by SIG") + sigabbrev_np(sig)), std::string::npos) << r.err;
    EXPECT_NE(readFile(smf).find("\x90\x3C\x64"), std::string::npos) << strsignal(sig);
    EXPECT_TRUE(readFile(text).starts_with("HELLO\n")) << strsignal(sig);
  }
  // The handlers are gone with the run.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A write that fails after the run (here: past the file size limit) leaves no half file.
TEST_F(RunnerTest, AnOutputThatCannotBeWrittenGivesItsOwnStatus) {
  auto attrs = dir / "attrs.txt";
  std::ofstream(attrs) << "old";
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small{1024, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "q", "--dump-attrs", attrs.string()});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.status, kStatusOutputFailed) << r.err;
  EXPECT_NE(r.err.find("cannot write " + attrs.string() + ": File too large"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(attrs), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// Standard output here is no terminal: DOS's CR LF becomes LF, unless --raw-console asks for
// the bytes as DOS wrote them (code page 437 too).
TEST_F(RunnerTest, ConsoleLinesEndInLfOnAPipeAndRawConsoleKeepsTheBytes) {
  // The accented word goes in as UTF-8 and has to come out as UTF-8 again, although DOS handles it
  // in code page 437.
  RunOutput lf = run({"--drive", "C=" + dir.string(), "--keys", "q", "--then", "ECHO été", "A"});
  EXPECT_TRUE(lf.out.starts_with("tail=[A]\n")) << lf.out;
  EXPECT_TRUE(lf.out.ends_with("\nété\n")) << lf.out;
  EXPECT_EQ(lf.out.find('\r'), std::string::npos) << lf.out;
  RunOutput raw = run({"--drive", "C=" + dir.string(), "--keys", "q", "--raw-console", "--then", "ECHO été", "A"});
  EXPECT_TRUE(raw.out.starts_with("tail=[A]\r\n")) << raw.out;
  // 82h is the é of code page 437.
  EXPECT_TRUE(raw.out.ends_with("\n\x82t\x82\r\n")) << raw.out;
}

// Host options written after the DOS command line reach the program; the runner says so,
// unless "--" shows that they are meant for it.
TEST_F(RunnerTest, HostOptionsAfterTheDosCommandLineAreWarnedAbout) {
  // /F:A.ISO starts the DOS command line, so --then and --mono are no longer obeyed but handed on
  // as text, with one warning for each.
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "q", "/F:A.ISO", "--then", "ECHO x", "--mono"});
  EXPECT_EQ(r.status, 'q') << r.err;
  EXPECT_NE(r.out.find("tail=[/F:A.ISO --then ECHO x --mono]"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("warning: --then stands in the DOS command line"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warning: --mono stands in the DOS command line"), std::string::npos) << r.err;
  RunOutput meant = run({"--drive", "C=" + dir.string(), "--keys", "q", "--", "--then", "--not-ours"});
  EXPECT_NE(meant.out.find("tail=[--then --not-ours]"), std::string::npos) << meant.out;
  // Nothing at all may be written to standard error here, not even for --then, which the runner
  // knows.
  EXPECT_EQ(meant.err, "");
}

TEST_F(RunnerTest, ThenRunsCommandLinesAndTheLastExitCodeCounts) {
  // The keys are one supply for the whole run: the main program takes 'a', the one started by
  // --then takes 'b', and the later exit code is the status.
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "ab", "--then", "PROBE.EXE AGAIN"});
  EXPECT_EQ(r.status, 'b') << r.err;
  EXPECT_NE(r.out.find("AGAIN]"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, BeforeLinesOwnOptionsAndTheDefaultCommandLine) {
  std::vector<std::string> seen;
  HostSetup setup;
  setup.defaultTail = "DEFAULT";
  // The handler returns an empty string for success and otherwise the error text. It may change
  // the options, here by adding a line to run before the main program.
  setup.options.push_back(HostOption{"--extra", "WORD", "a word", [&](std::string_view v, RunnerOptions& o) {
                                       if (v == "bad") return std::string("--extra: bad word");
                                       seen.push_back(std::string(v));
                                       o.before.push_back("PROBE.EXE FROM-" + std::string(v));
                                       return std::string();
                                     }});
  // prepare sees the options with the lines added by --extra already in them, and a text it
  // returns refuses the run. Two lines pass, three do not.
  setup.prepare = [&](RunnerOptions& o) { return o.before.size() > 2 ? "too many" : ""; };
  RunOutput r =
      run({"--drive", "C=" + dir.string(), "--keys", "xyz", "--before", "PROBE.EXE FIRST", "--extra", "w"}, setup);
  // Three programs share the keys: FIRST takes x, FROM-w takes y and the main one takes z.
  EXPECT_EQ(r.status, 'z') << r.err;
  EXPECT_EQ(seen, std::vector<std::string>{"w"});
  size_t first = r.out.find("FIRST]"), second = r.out.find("FROM-w]"), main = r.out.find("tail=[DEFAULT]");
  // npos is larger than any position found, so this chain also proves that all three texts are
  // there.
  EXPECT_TRUE(first < second && second < main && main != std::string::npos) << r.out;
  // Arguments on the command line replace the default tail; they are not added to it.
  EXPECT_NE(run({"--keys", "q", "ARGS"}, setup).out.find("tail=[ARGS]"), std::string::npos);

  RunOutput bad = run({"--extra", "bad"}, setup);
  EXPECT_EQ(bad.status, kStatusUsage);
  EXPECT_NE(bad.err.find("--extra: bad word"), std::string::npos) << bad.err;
  RunOutput refused = run({"--extra", "a", "--extra", "b", "--extra", "c"}, setup);
  EXPECT_EQ(refused.status, kStatusUsage);
  EXPECT_NE(refused.err.find("too many"), std::string::npos) << refused.err;
  EXPECT_NE(run({"--help"}, setup).out.find("  --extra WORD         a word\n"), std::string::npos);
}

TEST_F(RunnerTest, StandardInputFeedsTheKeyboard) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Two bytes fit into the pipe, so the write does not wait for a reader. The write end is closed
  // afterwards, so that the input has an end.
  ASSERT_EQ(::write(fds[1], "z\n", 2), 2);
  ::close(fds[1]);
  // Standard input belongs to the whole test process and is put back after the run, or later tests
  // would read from the used-up pipe.
  int savedStdin = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  // There is no --keys here, so the keys have to come from standard input.
  RunOutput twoKeys = run({"--drive", "C=" + dir.string(), "twice"});
  ::dup2(savedStdin, STDIN_FILENO);
  ::close(savedStdin);
  EXPECT_EQ(twoKeys.status, '\r') << twoKeys.err;  // the line's end is Enter
}

TEST_F(RunnerTest, UsedUpKeysEndTheRun) {
  // One key for two waits: the second must end the run with a status of its own instead of waiting
  // for ever.
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "x", "twice"});
  EXPECT_EQ(r.status, kStatusInputEnded);
  EXPECT_NE(r.err.find("ended"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, MachineFaultIsReported) {
  // The faulty call comes before the wait for a key, so the x is never read.
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "x", "fault"});
  EXPECT_EQ(r.status, kStatusMachineFault);
  EXPECT_NE(r.err.find("machine fault: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("5000:0000"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, TheWatchdogEndsAWaitForADeviceThatNeverBecomesReady) {
  // The option counts in seconds, the message in milliseconds: 1 becomes 1000 ms.
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "x", "--watchdog", "1", "hang"});
  EXPECT_EQ(r.status, kStatusHung);
  EXPECT_NE(r.err.find("never becomes ready: port 0300h has read FFh for 1000 ms"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, MidiOutputsGetWhatTheHardwareSent) {
  auto smf = dir / "out.mid", raw = dir / "out.raw", log = dir / "out.log";
  RunOutput r = run({"--drive", "C=" + dir.string(), "--keys", "x", "--midi-out", smf.string(), "--midi-raw",
                     raw.string(), "--midi-log", log.string(), "midi"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(raw), std::string("\x90\x3C\x64\x3C\x00", 5));
  std::string text = readFile(log);
  EXPECT_NE(text.find("90 3C 64  Note On, channel 1, note 60, velocity 100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("90 3C 00  Note On, channel 1, note 60, velocity 0\n"), std::string::npos) << text;
  std::string file = readFile(smf);
  EXPECT_EQ(file.substr(0, 4), "MThd");
  EXPECT_NE(file.find("\x90\x3C\x64"), std::string::npos);
  // A file that cannot be created is a bad command line, and so is audio in a file not named .wav.
  RunOutput bad = run({"--midi-log", (dir / "no" / "such.log").string(), "midi"});
  EXPECT_EQ(bad.status, kStatusUsage);
  EXPECT_NE(bad.err.find("cannot create"), std::string::npos) << bad.err;
  RunOutput mp3 = run({"--midi-wav", (dir / "z.mp3").string(), "midi"});
  EXPECT_EQ(mp3.status, kStatusUsage);
  EXPECT_NE(mp3.err.find("name the file FILE.wav"), std::string::npos) << mp3.err;
  std::ofstream(dir / "font.sf2") << "not a sound font";
  RunOutput font = run({"--midi-wav", (dir / "z.wav").string(), "--soundfont", (dir / "font.sf2").string(), "midi"});
  EXPECT_EQ(font.status, kStatusUsage);
  EXPECT_NE(font.err.find("is not a SoundFont 2 file"), std::string::npos) << font.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "z.wav"));
  // A MIDI file named as something else, a sound font that is not there even with nothing to
  // render: mistakes the user hears about before the run.
  RunOutput smfMp3 = run({"--midi-out", (dir / "z.mp3").string(), "midi"});
  EXPECT_EQ(smfMp3.status, kStatusUsage);
  EXPECT_NE(smfMp3.err.find("name the file FILE.mid"), std::string::npos) << smfMp3.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "z.mp3"));
  RunOutput noFont = run({"--soundfont", (dir / "none.sf2").string(), "midi"});
  EXPECT_EQ(noFont.status, kStatusUsage);
  EXPECT_NE(noFont.err.find("--soundfont: cannot read the sound font"), std::string::npos) << noFont.err;
  EXPECT_EQ(run({"--drive", "C=" + dir.string(), "--midi-out", "/dev/null", "--midi-out", (dir / "Upper.MIDI").string(),
                 "midi"})
                .status,
            0);
}

TEST_F(RunnerTest, TraceLogsEachDosCallToAFileOrStandardError) {
  // "tail=[]" and CR LF make 9 bytes, hence CX=0009, and the same 9 comes back in AX as the number
  // written. The text stops before the address, which depends on where the program is loaded.
  const std::string write = "21h AX=4000 BX=0001 CX=0009 DS:DX=";  // the probe's "tail=[]\r\n"
  auto file = dir / "trace.txt";
  RunOutput toFile = run({"--drive", "C=" + dir.string(), "--keys", "q", "--trace", file.string()});
  EXPECT_EQ(toFile.status, 'q') << toFile.err;
  std::string trace = readFile(file);
  EXPECT_NE(trace.find(write), std::string::npos) << trace;
  EXPECT_NE(trace.find(" -> CF=0 AX=0009\n"), std::string::npos) << trace;
  // "-" stands for standard error.
  RunOutput toStderr = run({"--drive", "C=" + dir.string(), "--keys", "q", "--trace", "-"});
  EXPECT_NE(toStderr.err.find(write), std::string::npos) << toStderr.err;
  RunOutput bad = run({"--drive", "C=" + dir.string(), "--keys", "q", "--trace", (dir / "no" / "t.txt").string()});
  EXPECT_EQ(bad.status, kStatusUsage);
  EXPECT_NE(bad.err.find("cannot create"), std::string::npos) << bad.err;
}

TEST_F(RunnerTest, BadHostCommandLine) {
  RunOutput r = run({"--keys", "{Nope}"});
  EXPECT_EQ(r.status, kStatusUsage);
  EXPECT_NE(r.err.find("{Nope}"), std::string::npos) << r.err;
  EXPECT_EQ(run({"--frobnicate"}).status, kStatusUsage);
  // An environment larger than DOS takes is a bad command line too, not a fault of the PC.
  RunOutput big = run({"--env", "BIG=" + std::string(33000, 'x')});
  EXPECT_EQ(big.status, kStatusUsage);
  EXPECT_NE(big.err.find("--env: the DOS environment is larger than 32 KiB"), std::string::npos) << big.err;
}

}  // namespace
}  // namespace pc
