/*
 * These tests drive the host runner's option parser through one small wrapper and compare the
 * parsed fields, or the error text, with what each command line should give. Words are read from
 * the left as host options until "--" or the first word that is neither an option nor an option's
 * value; the rest becomes the DOS command tail, joined with blanks. Separate tests cover the
 * version parser, the help text and the search for the status file, which has to work even when
 * parsing fails. They share no state, and no machine is started.
 */
#include "platform/host/runner_options.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pc {
namespace {

// Taking the vector by value lets a test pass a braced list. The views own nothing, so a string
// built at run time needs a named variable that outlives the call.
Result<RunnerOptions, std::string> parse(std::vector<std::string_view> args) { return parseRunnerOptions(args); }

// "/LISTS" is the first word that is no option, so "--not-an-option" after it is ordinary tail
// text and not an unknown option.
TEST(RunnerOptions, HostOptionsThenTheDosCommandLine) {
  // A drive has to name an existing directory, so the test uses the system's temporary one instead
  // of a fixed path.
  std::string dir = std::filesystem::temp_directory_path().string();
  std::string drive = "d=" + dir;
  auto p = parse({"--drive",
                  drive,
                  "--cd",
                  "d:\\work",
                  "--env",
                  "TEMP=C:\\TMP",
                  "--env",
                  "path=C:\\BIN",
                  "--as=C:\\BIN\\KAVELO.EXE",
                  "--dos-version",
                  "3.30",
                  "--screen",
                  "80x50",
                  "--mono",
                  "--then",
                  "ECHO done",
                  "--keys",
                  "ab",
                  "--keys",
                  "{Enter}",
                  "--dump",
                  "out.txt",
                  "/LISTS",
                  "--not-an-option",
                  "x"});
  ASSERT_TRUE(p) << p.error();
  const RunnerOptions& o = *p;
  ASSERT_EQ(o.drives.count('D'), 1u);
  EXPECT_EQ(o.drives.at('D'), std::filesystem::absolute(dir));
  EXPECT_EQ(o.startDirectory, "D:\\WORK");
  // COMSPEC is there without being asked for and comes first. Variable names are stored in upper
  // case ("path" becomes PATH), while values keep their case.
  EXPECT_EQ(o.environment, (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "TEMP=C:\\TMP", "PATH=C:\\BIN"}));
  EXPECT_EQ(o.asPath, "C:\\BIN\\KAVELO.EXE");
  // The minor version is in the high byte and the major in the low one: 3.30 gives 30 = 1Eh and 3,
  // so 1E03h.
  EXPECT_EQ(o.dosVersion, 0x1E03);
  EXPECT_EQ(o.columns, 80);
  EXPECT_EQ(o.rows, 50);
  EXPECT_TRUE(o.mono);
  EXPECT_EQ(o.then, std::vector<std::string>{"ECHO done"});
  ASSERT_TRUE(o.keys);
  // Repeated --keys add up: "ab" is two keys and "{Enter}" is one, which makes three.
  EXPECT_EQ(o.keys->size(), 3u);
  EXPECT_EQ(o.dumpFile, "out.txt");
  EXPECT_EQ(o.commandTail, "/LISTS --not-an-option x");
}

// The "--" itself is dropped from the tail, and the "--help" behind it no longer asks for help.
TEST(RunnerOptions, DoubleDashEndsTheHostOptions) {
  auto p = parse({"--mono", "--", "--help"});
  ASSERT_TRUE(p) << p.error();
  EXPECT_FALSE(p->help);
  EXPECT_EQ(p->commandTail, "--help");
}

TEST(RunnerOptions, EmptyValueRemovesAVariable) {
  auto p = parse({"--env", "PATH="});
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->environment, std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM"});
}

TEST(RunnerOptions, DosVersions) {
  // 22 is 16h, so 6.22 becomes 1606h.
  EXPECT_EQ(parseDosVersion("6.22"), 0x1606);
  EXPECT_EQ(parseDosVersion("4.00"), 0x0004);
  EXPECT_EQ(parseDosVersion("ffff"), 0xFFFF);
  // The minor part needs exactly two digits, so 6.2 is refused instead of being read as 6.02 or
  // 6.20. A major version of 0 is refused too.
  for (const char* bad : {"6", "6.2", "6.222", "x.yy", "0.50", "-1.00", ""})
    EXPECT_EQ(parseDosVersion(bad), std::nullopt) << bad;
}

TEST(RunnerOptions, ErrorsNameTheProblem) {
  // One character more than the limit of 126. The 128 bytes DOS keeps for the tail also hold a
  // length byte and a closing carriage return.
  std::string longTail(127, 'x');
  // Each command line is paired with text its error must contain. For --shot-at with one key, 1 is
  // that key and 2 means after all keys, so 3 is the first number too high.
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--mono=yes"}, "no value"},
      {{"--drive"}, "needs a value"},
      {{"--drive", "Z=/tmp"}, "A to Y"},
      {{"--drive", "C=/no/such/dir/here"}, "not a directory"},
      {{"--cd", "WORK"}, "--cd"},
      {{"--env", "=x"}, "--env"},
      {{"--as", "KAVELO.EXE"}, "--as"},
      {{"--dos-version", "6.2"}, "--dos-version"},
      {{"--screen", "80by25"}, "--screen"},
      {{"--screen", "81x25"}, "81x25"},
      {{"--keys", "a{Bogus}"}, "{Bogus}"},
      {{longTail}, "126"},
      {{"--shot-at", "0", "--shot", "a.png", "--keys", "x"}, "the number of a key"},
      {{"--shot-at", "1", "--keys", "x"}, "goes with --shot and --keys"},
      {{"--shot-at", "3", "--shot", "a.png", "--keys", "x"}, "types only 1 keys (2: once they are all typed)"},
      {{"--status-file="}, "wants a file name"},
      {{"--midi-port="}, "--midi-port wants a port's name"},
      {{"--audio=oss"}, "--audio plays through pulseaudio, pipewire, alsa or jack, not \"oss\""},
  };
  for (const auto& [args, needle] : cases) {
    // A command line that parses by mistake leaves the error empty, so the search below fails for
    // it as well.
    auto p = parse(args);
    std::string error = p ? "" : p.error();
    EXPECT_NE(error.find(needle), std::string::npos) << needle << ": " << error;
  }
}

// The status file is found among host options that do not parse, and only there.
TEST(RunnerOptions, TheStatusFileIsFoundWhateverElseIsWrong) {
  // An option the program adds itself, taking a value. The search must know of it, or it would
  // take the word after "--own" for the real --status-file. The empty string returned means no
  // error.
  const HostOption own{"--own", "X", "", [](std::string_view, RunnerOptions&) { return std::string(); }};
  const std::pair<std::vector<std::string_view>, const char*> cases[] = {
      {{"--bogus", "--status-file", "s.txt"}, "s.txt"},
      {{"--keys", "{Nope}", "--status-file=s.txt"}, "s.txt"},
      {{"--keys", "--status-file", "--mono"}, ""},  // the word is the value of --keys
      {{"--own", "--status-file", "--status-file", "s.txt"}, "s.txt"},
      {{"PROGRAM.EXE", "--status-file", "s.txt"}, ""},  // the DOS command line's
      {{"--", "--status-file", "s.txt"}, ""},
      {{"--status-file"}, ""},
      {{"--audio", "jack", "--status-file", "s.txt"}, "s.txt"},  // the driver is --audio's
      {{"--audio", "PROGRAM.EXE", "--status-file", "s.txt"}, ""},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(findStatusFile(args, {own}), expected) << args.size();
}

// The defaults quoted here, such as 220,5,4.05 and 330, are the ones a parse without arguments
// yields, so a changed default touches both tests.
TEST(RunnerOptions, HelpDocumentsEveryOptionAndTheKeyNotation) {
  std::string help = runnerHelp("kavelo", "KAVELO.EXE");
  // clang-format off
  for (const char* word : {"--drive", "--cd", "--env", "--as", "--dos-version", "--screen", "--mono", "--then",
                           "--keys", "--dump", "--dump-attrs", "--help", "{Enter}", "{C-Left}", "{{", "Z:\\KAVELO.EXE",
                           "--memmgr", "--sb", "--mpu-hw", "--com", "--watchdog", "--midi-out", "--midi-raw",
                           "--midi-log", "--midi-wav", "--soundfont", "default: emm386:4.49", "default: 220,5,4.05",
                           "default 330", "default: 1,2", "124     watchdog", "--trace FILE", "--shot-at N",
                           "--status-file FILE", "143 SIGTERM", "125     usage", "--midi-port NAME",
                           "--audio [DRIVER]", "virtual", "pulseaudio"})
    // clang-format on
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

// --audio takes the next word only when it names a driver; else the DOS command line begins.
TEST(RunnerOptions, LiveOutputs) {
  struct Case {
    std::vector<std::string_view> args;
    // Three states: no value when --audio was not given, an empty string when it was given without
    // a driver, otherwise the driver's name.
    std::optional<std::string> audio;
    std::string tail;
  };
  // In the fourth case X.EXE is no driver, so it starts the DOS command line and the "alsa" after
  // it is only tail text.
  const Case cases[] = {
      {{"--audio"}, "", ""},
      {{"--audio", "alsa", "X.EXE"}, "alsa", "X.EXE"},
      {{"--audio=pipewire"}, "pipewire", ""},
      {{"--audio", "X.EXE", "alsa"}, "", "X.EXE alsa"},
      {{"--audio", "--mono"}, "", ""},
      {{"X.EXE"}, std::nullopt, "X.EXE"},
  };
  for (const Case& c : cases) {
    auto p = parse(c.args);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->midi.audio, c.audio) << c.args.size();
    EXPECT_EQ(p->commandTail, c.tail);
  }
  auto port = parse({"--midi-port", "128:0", "X.EXE", "--audio"});
  ASSERT_TRUE(port);
  EXPECT_EQ(port->midi.port, "128:0");
  EXPECT_FALSE(port->midi.audio);
  ASSERT_EQ(port->warnings.size(), 1u);  // --audio in the DOS command line reaches the program
  EXPECT_NE(port->warnings[0].find("--audio stands in the DOS command line"), std::string::npos);
}

TEST(RunnerOptions, TheHardwareOfThePc) {
  RunnerOptions defaults = parse({}).value();
  EXPECT_EQ(defaults.hardware.memoryManager.kind, MemoryManagerKind::Emm386);
  ASSERT_TRUE(defaults.hardware.soundBlaster);
  EXPECT_EQ(defaults.hardware.soundBlaster->port, 0x220);
  EXPECT_EQ(defaults.hardware.mpuPort, 0x330);
  // The index is the COM number less one, and 0 marks a port that is absent.
  EXPECT_EQ(defaults.hardware.biosComPorts(), (std::array<uint16_t, 4>{0x3F8, 0x2F8, 0, 0}));
  EXPECT_EQ(defaults.watchdog, 5 * kSecond);

  // The port numbers are read as hexadecimal but the IRQ as decimal: "240,10" is port 240h and IRQ
  // 10. Two-digit minors lose their leading zero, so 7.03 gives 3 and 3.02 gives 2.
  auto p = parse({"--memmgr",   "QEMM:7.03",  "--sb",       "240,10,3.02", "--mpu-hw",    "300",        "--com",
                  "1,3,4",      "--watchdog", "0",          "--midi-out",  "a.mid",       "--midi-raw", "a.raw",
                  "--midi-log", "a.log",      "--midi-wav", "a.wav",       "--soundfont", "f.sf2"});
  ASSERT_TRUE(p) << p.error();
  const RunnerOptions& o = *p;
  EXPECT_EQ(o.hardware.memoryManager.kind, MemoryManagerKind::Qemm);
  EXPECT_EQ(o.hardware.memoryManager.major, 7);
  EXPECT_EQ(o.hardware.memoryManager.minor, 3);
  ASSERT_TRUE(o.hardware.soundBlaster);
  EXPECT_EQ(o.hardware.soundBlaster->port, 0x240);
  EXPECT_EQ(o.hardware.soundBlaster->irq, 10);
  EXPECT_EQ(o.hardware.soundBlaster->dspMajor, 3);
  EXPECT_EQ(o.hardware.soundBlaster->dspMinor, 2);
  EXPECT_EQ(o.hardware.mpuPort, 0x300);
  // "1,3,4" leaves a 0 in the second place; the later ports do not move up to fill the gap.
  EXPECT_EQ(o.hardware.biosComPorts(), (std::array<uint16_t, 4>{0x3F8, 0, 0x3E8, 0x2E8}));
  EXPECT_EQ(o.watchdog, 0);
  EXPECT_EQ(o.midi.smf, "a.mid");
  EXPECT_EQ(o.midi.raw, "a.raw");
  EXPECT_EQ(o.midi.log, "a.log");
  EXPECT_EQ(o.midi.wav, "a.wav");
  EXPECT_EQ(o.midi.soundFont, "f.sf2");

  // "none" is accepted in either case, and leaves the optional Sound Blaster and MPU port without
  // a value.
  auto none = parse({"--memmgr", "none", "--sb", "none", "--mpu-hw", "NONE", "--com", "none"});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->hardware.memoryManager.kind, MemoryManagerKind::None);
  EXPECT_FALSE(none->hardware.soundBlaster);
  EXPECT_FALSE(none->hardware.mpuPort);
  EXPECT_EQ(none->hardware.biosComPorts(), (std::array<uint16_t, 4>{}));
  // Without a version of its own, this form keeps the default 4.49, hence minor 49.
  auto noEms = parse({"--memmgr", "emm386-noems"});
  EXPECT_TRUE(noEms.value().hardware.memoryManager.noEms);
  EXPECT_EQ(noEms.value().hardware.memoryManager.minor, 49);

  // These sit close to valid input: a version without its two-digit minor, a version for "none", a
  // Sound Blaster without an IRQ, IRQs 1 and 16, a trailing comma, and "12", which is not split
  // into ports 1 and 2.
  const std::pair<std::vector<std::string_view>, const char*> bad[] = {
      // clang-format off
      {{"--memmgr", "himem"}, "--memmgr"},   {{"--memmgr", "qemm:7"}, "--memmgr"},
      {{"--memmgr", "none:1.00"}, "--memmgr"}, {{"--sb", "220"}, "--sb"},
      {{"--sb", "225,5"}, "--sb"},           {{"--sb", "220,1"}, "--sb"},
      {{"--sb", "220,16"}, "--sb"},          {{"--sb", "220,5,4.5"}, "--sb"},
      {{"--mpu-hw", "33"}, "--mpu-hw"},      {{"--mpu-hw", "1330"}, "--mpu-hw"},
      {{"--com", "5"}, "--com"},             {{"--com", "1,"}, "--com"},
      {{"--com", "12"}, "--com"},            {{"--watchdog", "-1"}, "--watchdog"},
      // clang-format on
  };
  for (const auto& [args, what] : bad) {
    auto r = parse(args);
    std::string error = r ? "" : r.error();
    // The failure message prints the option's value from args[1], so every row needs at least two
    // words.
    EXPECT_NE(error.find(what), std::string::npos) << args[1] << ": " << error;
  }
}

}  // namespace
}  // namespace pc
