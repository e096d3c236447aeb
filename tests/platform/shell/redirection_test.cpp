// Redirection and pipes: COMMAND.COM's standard handles moved with 45h/46h, so every program
// it starts sees them, built-in ones and host processes alike; pipes through temporary files.
#include "tests/platform/shell/shell_fixture.h"

namespace pc::test {
namespace {

class Redirection : public ShellFixture {
 protected:
  // The names of the files in a host directory.
  static std::vector<std::string> names(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Redirection, OutputInputAndAppendAsDosDoesThem) {
  writeFile("NAMES.TXT", "pear\r\napple\r\n");
  writeFile("LOG.TXT", "old\r\n\x1A");
  boot();
  EXPECT_EQ(shell("ECHO hello > OUT.TXT"), 0);
  EXPECT_EQ(shell("ECHO more>>OUT.TXT"), 0);
  EXPECT_EQ(shell("ECHO new>>LOG.TXT"), 0);  // over the end-of-file byte of a text
  EXPECT_EQ(shell("ECHO first>>NEW.TXT"), 0);
  EXPECT_EQ(shell("SORT < NAMES.TXT > SORTED.TXT"), 0);
  EXPECT_EQ(shell("ECHO a >NUL"), 0);
  EXPECT_EQ(hostFile("OUT.TXT"), "hello \r\nmore\r\n");
  EXPECT_EQ(hostFile("LOG.TXT"), "old\r\nnew\r\n");
  EXPECT_EQ(hostFile("NEW.TXT"), "first\r\n");
  EXPECT_EQ(hostFile("SORTED.TXT"), "apple\r\npear\r\n");
  EXPECT_EQ(console, "");
  // The handles are back: the next command writes on the screen.
  EXPECT_EQ(shell("ECHO screen"), 0);
  EXPECT_EQ(console, "screen\r\n");
}

TEST_F(Redirection, FilesThatCannotBeOpenedAreNamedAndTheCommandDoesNotRun) {
  boot();
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"SORT < NONE.TXT", "File not found\r\n"},
      {"ECHO x > Z:\\X.TXT", "File creation error\r\n"},
      {"ECHO x > C:\\NODIR\\X.TXT", "File creation error\r\n"},
      {"ECHO x >", "Syntax error\r\n"},
      {"ECHO x |", "Syntax error\r\n"},
  };
  for (const Case& k : cases) {
    console.clear();
    EXPECT_EQ(shell(k.line), 1) << k.line;
    EXPECT_EQ(console, k.message) << k.line;
  }
  EXPECT_EQ(names(c.path()), std::vector<std::string>{});
}

// A host process reads and writes DOS's standard handles: a redirection or a pipe holds for it
// as for a DOS program.
TEST_F(Redirection, HostProcessesSeeTheRedirectionsAndPipes) {
  writeScript("upper.sh", "tr a-z A-Z\n");
  writeScript("hello.sh", "echo hello from the host\n");
  writeFile("IN.TXT", "some text\r\nmore\r\n");
  boot();
  EXPECT_EQ(shell("C:\\HELLO.SH > OUT.TXT"), 0);
  EXPECT_EQ(hostFile("OUT.TXT"), "hello from the host\r\n");
  EXPECT_EQ(shell("C:\\UPPER.SH < IN.TXT >> OUT.TXT"), 0);
  EXPECT_EQ(hostFile("OUT.TXT"), "hello from the host\r\nSOME TEXT\r\nMORE\r\n");
  EXPECT_EQ(console, "");
  EXPECT_EQ(shell("TYPE IN.TXT | C:\\UPPER.SH | SORT"), 0);
  EXPECT_EQ(shell("C:\\HELLO.SH | C:\\UPPER.SH"), 0);
  EXPECT_EQ(console, "MORE\r\nSOME TEXT\r\nHELLO FROM THE HOST\r\n");
}

// The pipe's files go in %TEMP% and are gone afterwards, whichever way the line ends.
TEST_F(Redirection, PipesUseTemporaryFilesInTempThatGoAfterwards) {
  std::filesystem::create_directory(c.path() / "TMP");
  writeFile("NAMES.TXT", "b\r\na\r\n");
  writeFile("B.BAT", "@ECHO OFF\r\nTYPE NAMES.TXT | SORT\r\nSET TEMP=\r\nTYPE NAMES.TXT | SORT | SORT\r\n");
  std::vector<std::string> seenInTemp;
  addProgram("LOOK.EXE", [&](Machine&, Regs&, Program&) {
    seenInTemp = names(c.path() / "TMP");
    return 0;
  });
  boot(DosConfig{.environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "TEMP=C:\\TMP"}});
  EXPECT_EQ(shell("TYPE NAMES.TXT | LOOK"), 0);
  ASSERT_EQ(seenInTemp.size(), 1u);
  EXPECT_EQ(seenInTemp[0].rfind("TMP", 0), 0u) << seenInTemp[0];
  EXPECT_EQ(shell("B"), 0);  // without TEMP, in the root of the current drive
  EXPECT_EQ(console, "a\r\nb\r\na\r\nb\r\n");
  EXPECT_EQ(names(c.path() / "TMP"), std::vector<std::string>{});
  EXPECT_EQ(names(c.path()), (std::vector<std::string>{"B.BAT", "NAMES.TXT", "TMP"}));
  EXPECT_EQ(shell("TYPE NONE.TXT | SORT"), 0);
  EXPECT_EQ(console, "a\r\nb\r\na\r\nb\r\nFile not found - NONE.TXT\r\n");
  EXPECT_EQ(names(c.path() / "TMP"), std::vector<std::string>{});
}

// A batch file started with a redirection has it for all its lines, and its own redirections
// inside it come and go.
TEST_F(Redirection, ABatchFileRunsWithTheRedirectionItWasStartedWith) {
  writeFile("B.BAT", "@ECHO OFF\r\nECHO one\r\nECHO two > TWO.TXT\r\nECHO three\r\n");
  writeFile("OUTER.BAT", "@ECHO OFF\r\nCALL B > CALLED.TXT\r\nECHO after\r\n");
  boot();
  EXPECT_EQ(shell("B > ALL.TXT"), 0);
  EXPECT_EQ(shell("OUTER"), 0);
  EXPECT_EQ(hostFile("ALL.TXT"), "one\r\nthree\r\n");
  EXPECT_EQ(hostFile("CALLED.TXT"), "one\r\nthree\r\n");
  EXPECT_EQ(hostFile("TWO.TXT"), "two \r\n");  // the blank before ">" is ECHO's
  EXPECT_EQ(console, "after\r\n");
}

}  // namespace
}  // namespace pc::test
