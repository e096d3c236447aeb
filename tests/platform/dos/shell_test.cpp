// COMMAND.COM /C: ECHO, batch files with arguments, program search, host scripts.
#include <sys/stat.h>

#include "platform/shell/command.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

class ShellTest : public DosFixture {
 protected:
  void SetUp() override {
    programs.add(commandInterpreterProgram());
    // ARGS.EXE records the command tail it was given: DS points to the PSP on entry, with the
    // length byte at 80h and the text from 81h on. It returns 20 plus the number of runs so far,
    // so 21 means the first run and 23 the third, which shows whose exit code came back.
    addProgram("ARGS.EXE", [this](Machine& mm, Regs& entry, Program&) {
      std::string tail;
      uint8_t n = mm.mem().rb(FarPtr(entry.ds, 0x80));
      for (uint8_t i = 0; i < n; ++i) tail.push_back(char(mm.mem().rb(FarPtr(entry.ds, uint16_t(0x81 + i)))));
      tails.push_back(tail);
      return int(tails.size()) + 20;
    });
  }

  int shell(const std::string& line) { return dos->run("Z:\\COMMAND.COM", "/C " + line).value(); }

  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the mode changes. The host needs the execute bit to start the script.
  void writeScript(const std::string& name, const std::string& body) {
    auto path = c.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
  }

  std::vector<std::string> tails;
};

TEST_F(ShellTest, EchoForms) {
  boot();
  // The two blanks between the words must survive. Console output adds up over the three runs: the
  // text, the empty line of "ECHO." and the state that a bare "echo" reports.
  EXPECT_EQ(shell("ECHO hello  world"), 0);
  shell("ECHO.");
  shell("echo");
  EXPECT_EQ(console, "hello  world\r\n\r\nECHO is on\r\n");
}

TEST_F(ShellTest, HostScriptThroughBatchFileGetsNineArgumentsAndItsStatusComesBack) {
  writeScript("tool.sh", "echo \"tool:$*\"\nexit 6\n");
  // The line names nine arguments, so the tenth, j, is dropped. The script's status 6 passes
  // through the batch file and the shell to the caller.
  writeFile("run.bat", "@ECHO OFF\r\nC:\\TOOL.SH %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  boot();
  EXPECT_EQ(shell("C:\\RUN.BAT a b c d e f g h i j"), 6);
  EXPECT_EQ(console, "tool:a b c d e f g h i\r\n");
}

// Command lines built from names on the media reach a host program as words, each one as it
// stands: nothing on the way is a host shell.
TEST_F(ShellTest, ShellMetacharactersInNamesReachAHostProgramAsPlainWords) {
  // Brackets around each word show where one ends. The unused %3 to %9 leave only blanks on the
  // line, and these must not become empty words.
  writeScript("tool.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  writeFile("run.bat", "@ECHO OFF\r\nC:\\TOOL.SH %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  boot();
  // The name holds no blank, so it is one DOS argument. A host shell would expand ${IFS} to blanks
  // and run the touch commands, and the two files looked for below would then exist.
  const std::string name = "D:\\P\\A&B;touch${IFS}PWNED;$(touch${IFS}PWNED2)`id`'Q'\"|>X<*?.zip";
  EXPECT_EQ(shell("C:\\RUN.BAT install " + name), 0);
  EXPECT_EQ(console, "[install]\r\n[" + name + "]\r\n");
  EXPECT_FALSE(std::filesystem::exists(c.path() / "PWNED"));
  EXPECT_FALSE(std::filesystem::exists(c.path() / "PWNED2"));
}

TEST_F(ShellTest, BatchEchoesCommandsWithPromptUntilEchoOff) {
  std::filesystem::create_directories(c.path() / "work");
  // ARGS runs three times, so 23 is the code of the last run, and the label after it leaves that
  // code alone. %0 is the name as typed, GO without .BAT. The @ line runs without being echoed,
  // while ECHO OFF is still echoed because echo is on when it is read.
  writeFile("work/go.bat", "ARGS %0 x%%\r\n@ARGS quiet\r\nECHO OFF\r\nARGS after\r\n:label\r\n");
  boot(DosConfig{.startDirectory = "C:\\WORK"});
  EXPECT_EQ(shell("GO"), 23);
  EXPECT_EQ(console, "C:\\WORK>ARGS GO x%\r\nC:\\WORK>ECHO OFF\r\n");
  EXPECT_EQ(tails, (std::vector<std::string>{" GO x%", " quiet", " after"}));
}

// A batch file that calls itself with its argument four times over ends at DOS's line limit
// with a message, instead of growing the line without end.
TEST_F(ShellTest, BatchLineLongerThanDosAllowsIsRefusedAndTheBatchGoesOn) {
  // The argument grows from 1 to 4, 16 and 64 characters; the next line would need 2 + 256 and is
  // refused. Only the innermost batch prints its "end", since a batch file started from another
  // without CALL does not return to it. The ECHO after the refused line leaves the exit code at 1.
  writeFile("b.bat", "@ECHO OFF\r\nB %1%1%1%1\r\nECHO end %1\r\n");
  boot();
  EXPECT_EQ(shell("B x"), 1);
  EXPECT_EQ(console, "Batch file line longer than 127 characters\r\nend " + std::string(64, 'x') + "\r\n");
}

TEST_F(ShellTest, ProgramFoundAlongPathWithItsTailAndExitCode) {
  boot();
  // No ARGS file is on drive C, so the name is found through PATH on drive Z. The tail keeps its
  // leading blank and both inner blanks.
  EXPECT_EQ(shell("ARGS one  two"), 21);
  EXPECT_EQ(shell("z:\\args.exe"), 22);
  EXPECT_EQ(tails, (std::vector<std::string>{" one  two", ""}));
}

TEST_F(ShellTest, CurrentDirectoryComesBeforePathAndBatchBeforeNothing) {
  // Both C:\ARGS.BAT and the registered ARGS.EXE match the name. The empty tails prove that the
  // program did not run as well.
  writeFile("args.bat", "@ECHO local\r\n");
  boot();
  shell("ARGS");
  EXPECT_EQ(console, "local\r\n");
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

TEST_F(ShellTest, WithoutSlashCDoesNothing) {
  boot();
  EXPECT_EQ(dos->run("Z:\\COMMAND.COM", ""), 0);
  EXPECT_EQ(console, "");
}

TEST_F(ShellTest, DriveLetterAloneChangesTheCurrentDrive) {
  TempDir d;
  DosConfig config;
  config.drives['D'] = d.path();
  boot(config);
  EXPECT_EQ(shell("d:"), 0);
  // Drives count from 0 for A, so 3 is D. The change outlives the shell that made it, and the
  // failed switch to Q: leaves it in place.
  EXPECT_EQ(dos->currentDrive(), 3);
  EXPECT_EQ(shell("Q:"), 1);
  EXPECT_EQ(dos->currentDrive(), 3);
  EXPECT_EQ(console, "Invalid drive\r\n");
}

}  // namespace
}  // namespace pc::test
