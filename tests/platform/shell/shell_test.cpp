// COMMAND.COM /C: ECHO, batch files with arguments, program search, host scripts.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "tests/platform/shell/shell_fixture.h"

namespace pc::test {
namespace {

// Host files, scripts and attributes are set up around boot(), a command line then runs through
// shell(), or typed lines through dos->run(), and the exit code is checked together with what the
// run left behind. Screen text gathers in console and the argument tails of ARGS gather in tails.
// Both keep growing across calls within a test, so a test either expects the joined text of
// several commands or clears console between them. Prompt tests queue their keyboard input with
// type() before starting COMMAND.COM, since run() comes back only once EXIT has been read.
class ShellTest : public ShellFixture {
 protected:
  // Environment strings as SHOWENV read them from inside the machine, one per element.
  std::vector<std::string> seen;
};

TEST_F(ShellTest, EchoForms) {
  boot();
  EXPECT_EQ(shell("ECHO hello  world"), 0);
  shell("ECHO.");
  shell("echo");
  EXPECT_EQ(console, "hello  world\r\n\r\nECHO is on\r\n");
}

TEST_F(ShellTest, HostScriptThroughBatchFileGetsNineArgumentsAndItsStatusComesBack) {
  writeScript("tool.sh", "echo \"tool:$*\"\nexit 6\n");
  writeFile("run.bat", "@ECHO OFF\r\nC:\\TOOL.SH %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  boot();
  // Ten arguments are passed but the batch line names nine, so "j" must not reach the script. The
  // 6 is the status of the batch file's last command, handed on as the shell's own.
  EXPECT_EQ(shell("C:\\RUN.BAT a b c d e f g h i j"), 6);
  EXPECT_EQ(console, "tool:a b c d e f g h i\r\n");
}

// Command lines built from names on the media reach a host program as words, each one as it
// stands: nothing on the way is a host shell. (COMMAND.COM's own "|", "<" and ">", which no
// DOS name holds, are its pipes and redirections.)
TEST_F(ShellTest, ShellMetacharactersInNamesReachAHostProgramAsPlainWords) {
  // The quoted "$@" keeps word boundaries and the brackets make them visible, so a name split in
  // two or an extra empty word would show up.
  writeScript("tool.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  writeFile("run.bat", "@ECHO OFF\r\nC:\\TOOL.SH %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  boot();
  // The name holds no blank, which would split it into two batch arguments. ${IFS} would turn into
  // white space only if a host shell expanded it, and then touch would create the PWNED files.
  const std::string name = "D:\\P\\A&B;touch${IFS}PWNED;$(touch${IFS}PWNED2)`id`'Q'\"X*?.zip";
  EXPECT_EQ(shell("C:\\RUN.BAT install " + name), 0);
  EXPECT_EQ(console, "[install]\r\n[" + name + "]\r\n");
  EXPECT_FALSE(std::filesystem::exists(c.path() / "PWNED"));
  EXPECT_FALSE(std::filesystem::exists(c.path() / "PWNED2"));
}

TEST_F(ShellTest, BatchEchoesCommandsWithPromptUntilEchoOff) {
  std::filesystem::create_directories(c.path() / "work");
  // %0 gives the name as typed, GO without its extension, and %% gives one percent sign. The label
  // line is neither run nor echoed.
  writeFile("work/go.bat", "ARGS %0 x%%\r\n@ARGS quiet\r\nECHO OFF\r\nARGS after\r\n:label\r\n");
  boot(DosConfig{.startDirectory = "C:\\WORK"});
  // ARGS returns a code that rises with its runs, so 23 shows that it ran three times.
  EXPECT_EQ(shell("GO"), 23);
  EXPECT_EQ(console, "\r\nC:\\WORK>ARGS GO x%\r\n\r\nC:\\WORK>ECHO OFF\r\n");
  EXPECT_EQ(tails, (std::vector<std::string>{" GO x%", " quiet", " after"}));
}

// A line that its arguments make longer than DOS's 127 characters is cut there, as DOS cuts
// it, however often it repeats them.
TEST_F(ShellTest, BatchLineLongerThanDosAllowsIsCutAtTheLimit) {
  writeFile("b.bat", "@ECHO OFF\r\nECHO %1%1%1%1%1\r\nECHO end %1\r\n");
  boot();
  const std::string arg(30, 'x');
  EXPECT_EQ(shell("B " + arg), 0);
  // "ECHO " takes 5 of the 127 characters, leaving 122 of the 150 that five copies of the argument
  // would give. The next line is unaffected by the cut.
  EXPECT_EQ(console, std::string(122, 'x') + "\r\nend " + arg + "\r\n");
}

TEST_F(ShellTest, ProgramFoundAlongPathWithItsTailAndExitCode) {
  boot();
  EXPECT_EQ(shell("ARGS one  two"), 21);
  EXPECT_EQ(shell("z:\\args.exe"), 22);
  EXPECT_EQ(tails, (std::vector<std::string>{" one  two", ""}));
}

TEST_F(ShellTest, CurrentDirectoryComesBeforePathAndBatchBeforeNothing) {
  writeFile("args.bat", "@ECHO local\r\n");
  boot();
  shell("ARGS");
  EXPECT_EQ(console, "local\r\n");
  // An empty tails proves that the ARGS program on the path was not run as well.
  EXPECT_TRUE(tails.empty());
}

// A batch file named like a character device is the device: it is no batch file (CON would
// read the keyboard for commands, CLOCK$ answer every read).
TEST_F(ShellTest, ABatchFileThatIsADeviceIsMissing) {
  boot();
  for (const char* name : {"CON.BAT", "CLOCK$.BAT"}) {
    console.clear();
    EXPECT_EQ(shell(name), 1) << name;
    EXPECT_EQ(console, "Batch file missing\r\n") << name;
  }
}

TEST_F(ShellTest, UnknownCommandSaysSoAndFails) {
  boot();
  EXPECT_EQ(shell("NOSUCH 1 2"), 1);
  EXPECT_EQ(console, "Bad command or file name\r\n");
}

TEST_F(ShellTest, DriveLetterAloneChangesTheCurrentDrive) {
  TempDir d;
  DosConfig config;
  config.drives['D'] = d.path();
  boot(config);
  EXPECT_EQ(shell("d:"), 0);
  // Drives count from 0 for A:, so D: is 3. The failed change to Q: below must leave this number
  // alone.
  EXPECT_EQ(dos->currentDrive(), 3);
  EXPECT_EQ(shell("Q:"), 1);
  EXPECT_EQ(dos->currentDrive(), 3);
  EXPECT_EQ(console, "Invalid drive specification\r\n");
}

// The prompt: lines typed at the keyboard until EXIT, with C:\AUTOEXEC.BAT first under /P.
class ShellPromptTest : public ShellTest {
 protected:
  // The host file's time stamp as DOS shows it: 1994-05-31 6:22 in the morning.
  void stamp(const std::string& name) {
    struct tm t {};
    // tm_year counts from 1900 and tm_mon from 0, so 94 and 4 mean May 1994.
    t.tm_year = 94;
    t.tm_mon = 4;
    t.tm_mday = 31;
    t.tm_hour = 6;
    t.tm_min = 22;
    // -1 lets mktime work out whether summer time applies, which keeps the local hour at 6.
    t.tm_isdst = -1;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = mktime(&t);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, (c.path() / name).c_str(), times, 0);
  }
};

TEST_F(ShellPromptTest, RunsAutoexecThenTypedLinesUntilExit) {
  writeFile("AUTOEXEC.BAT", "@ECHO OFF\r\nSET GREETING=hello from autoexec\r\nECHO %GREETING%\r\n");
  std::filesystem::create_directory(c.path() / "DOCS");
  // TYPE stops at the 1Ah end-of-file byte, so the text after it is absent from the expected
  // screen. The literal is split because "\x1A" followed directly by "af" would be read as one
  // longer hex escape.
  writeFile("DOCS/A.TXT",
            "first line\r\nsecond\r\n\x1A"
            "after the end");
  boot();
  // SET upper-cases the variable's name and PATH its value too, hence X=1 and C:\BIN below. The
  // line after exit must never run.
  type("cd docs\ncd\ntype a.txt\nCD..\nset x=1\nset\nPATH c:\\bin;Z:\\\npath\nexit\nECHO never\n");
  EXPECT_EQ(dos->run("Z:\\COMMAND.COM", "/P"), 0);
  EXPECT_EQ(console,
            "hello from autoexec\r\n"
            "\r\nC:\\>cd docs\r\n"
            "\r\nC:\\DOCS>cd\r\nC:\\DOCS\r\n"
            "\r\nC:\\DOCS>type a.txt\r\nfirst line\r\nsecond\r\n"
            "\r\nC:\\DOCS>CD..\r\n"
            "\r\nC:\\>set x=1\r\n"
            "\r\nC:\\>set\r\nCOMSPEC=Z:\\COMMAND.COM\r\nPATH=Z:\\\r\nGREETING=hello from autoexec\r\nX=1\r\n"
            "\r\nC:\\>PATH c:\\bin;Z:\\\r\n"
            "\r\nC:\\>path\r\nPATH=C:\\BIN;Z:\\\r\n"
            "\r\nC:\\>exit\r\n");
}

TEST_F(ShellPromptTest, ProgramsSeeTheEnvironmentThePromptSet) {
  addProgram("SHOWENV.EXE", [this](Machine& mm, Regs& entry, Program&) {
    // On entry DS points at the program's PSP, whose environment field holds the segment of the
    // strings.
    auto strings = env::readStrings(mm.mem(), mm.mem().rw(FarPtr(entry.ds, psp::kEnvironment)));
    for (const auto& s : strings.value()) seen.push_back(s);
    return 0;
  });
  writeFile("SHOW.BAT", "@SHOWENV %1 %LONG%\r\n");
  boot();
  // Many variables: the environment grows past the block the shell started with.
  std::string lines;
  // Forty entries of 41 or 42 bytes, counting the closing zero, come to about 1,670 bytes.
  for (int i = 0; i < 40; ++i)
    lines += "SET VARIABLE" + std::to_string(i) + "=" + std::string(30, char('a' + i % 26)) + "\n";
  // The lower-case name must still remove VARIABLE3, and SET BAD, having no "=", draws the syntax
  // error.
  type(lines + "set variable3=\nSHOWENV\nSET BAD\nEXIT\n");
  EXPECT_EQ(dos->run("Z:\\COMMAND.COM", ""), 0);
  // 39 % 26 is 13, the letter n; for variable 3 it is d.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "VARIABLE39=" + std::string(30, 'n')), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "VARIABLE3=" + std::string(30, 'd')), seen.end());
  EXPECT_NE(console.find("Syntax error"), std::string::npos);
}

TEST_F(ShellPromptTest, DirListsEntriesWithSizesDatesAndTotals) {
  std::filesystem::create_directories(c.path() / "SUB" / "INNER");
  writeFile("SUB/BIG.DAT", std::string(54645, 'x'));
  writeFile("SUB/NOEXT", "abc");
  writeFile("SUB/SECRET.TXT", "h");
  boot();
  Regs hide;
  // INT 21h function 43h with AL = 1 sets a file's attributes from CX, for the zero-terminated
  // name at DS:DX.
  hide.ax = 0x4301;
  hide.cx = dosattr::kHidden;
  m.mem().writez(FarPtr(0x8000, 0), "C:\\SUB\\SECRET.TXT");
  hide.ds = 0x8000;
  hide.dx = 0;
  m.intr(0x21, hide);
  // Stamping comes after the files are created, as adding entries would change the directory's own
  // time again.
  for (const char* name : {"SUB/BIG.DAT", "SUB/NOEXT", "SUB/INNER", "SUB"}) stamp(name);
  dos->files().forgetHostState();
  EXPECT_EQ(shell("DIR C:\\SUB"), 0);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = console.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(console.substr(at, end - at));
  ASSERT_EQ(lines.size(), 11u) << console;
  EXPECT_EQ(lines[1].rfind(" Volume in drive C is ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[5].rfind("..           <DIR>         ", 0), 0u) << lines[5];
  // The ".." line carries the time of the unstamped parent and the volume line the host
  // directory's name, so both are checked by their start and dropped. Index 5 goes first, as
  // erasing 1 would shift it.
  lines.erase(lines.begin() + 5);
  lines.erase(lines.begin() + 1);
  // " bytes free" is 11 characters long and must end the line. The number before it depends on the
  // host disk, so only the line's width is checked.
  EXPECT_EQ(lines.back().find(" bytes free"), lines.back().size() - 11) << lines.back();
  EXPECT_EQ(lines.back().size(), 43u) << lines.back();
  lines.pop_back();
  // The count of 5 includes "." and ".." and the subdirectory. The hidden SECRET.TXT adds neither
  // to it nor to the bytes: 54,645 + 3 = 54,648.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "",
                       " Directory of C:\\SUB",
                       "",
                       ".            <DIR>         05-31-94   6:22a",
                       "BIG      DAT        54,645 05-31-94   6:22a",
                       "INNER        <DIR>         05-31-94   6:22a",
                       "NOEXT                    3 05-31-94   6:22a",
                       "        5 file(s)         54,648 bytes",
                   }));
  EXPECT_EQ(shell("ATTRIB"), 1) << "only the internal commands of the list";
  // A name without an extension matches any extension, so BIG finds BIG.DAT.
  struct Case {
    const char* line;
    int code;
    const char* output;  // the start of what follows the volume line, or the whole output
  } cases[] = {
      {"DIR C:\\SUB\\*.DAT", 0, " Directory of C:\\SUB\r\n\r\nBIG      DAT        54,645"},
      {"DIR C:\\SUB\\BIG", 0, " Directory of C:\\SUB\r\n\r\nBIG      DAT"},
      {"DIR C:\\SUB\\NONE.*", 1, " Directory of C:\\SUB\r\n\r\nFile not found\r\n"},
      {"DIR /W", 1, "Invalid switch - /W\r\n"},
      {"DIR Q:", 1, "Invalid drive specification\r\n"},
      {"CD \\NONE", 1, "Invalid directory\r\n"},
      {"TYPE NONE.TXT", 1, "File not found - NONE.TXT\r\n"},
  };
  for (const Case& k : cases) {
    console.clear();
    EXPECT_EQ(shell(k.line), k.code) << k.line;
    // Skips the leading line end and the volume line when there is one; error messages without it
    // are compared whole.
    std::string out = console.rfind("\r\n Volume", 0) == 0 ? console.substr(console.find("\r\n", 2) + 2) : console;
    EXPECT_EQ(out.rfind(k.output, 0), 0u) << k.line << "\n" << console;
  }
}

}  // namespace
}  // namespace pc::test
