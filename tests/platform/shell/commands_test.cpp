// COMMAND.COM's internal commands one by one: what each prints and does, its errors with
// DOS's messages, and the questions it asks at the prompt.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/bios/bios.h"
#include "tests/platform/shell/shell_fixture.h"

namespace pc::test {
namespace {

class Commands : public ShellFixture {
 protected:
  // A few files and directories to work on: C:\A.TXT, B.TXT, C.DAT, DOCS\ with README.TXT.
  void files() {
    writeFile("A.TXT", "alpha\r\n");
    writeFile("B.TXT", "beta\r\n");
    writeFile("C.DAT", "data");
    std::filesystem::create_directory(c.path() / "DOCS");
    writeFile("DOCS/README.TXT", "read me\r\n");
  }
  bool exists(const std::string& name) { return std::filesystem::exists(c.path() / name); }
};

struct LineCase {
  const char* line;
  int code;
  const char* output;
};

// Lines that print what DOS prints, on the files above.
TEST_F(Commands, EachPrintsWhatDosPrints) {
  const LineCase cases[] = {
      {"COPY *.TXT DOCS", 0, "A.TXT\r\nB.TXT\r\n        2 file(s) copied\r\n"},
      {"COPY DOCS\\README.TXT", 0, "        1 file(s) copied\r\n"},
      {"COPY *.TXT ALL.TXT", 0, "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"},
      {"COPY A.TXT NODIR\\X.TXT", 1, "Invalid directory\r\n        0 file(s) copied\r\n"},
      {"COPY", 1, "Required parameter missing\r\n"},
      {"COPY A.TXT B.TXT C.TXT", 1, "Too many parameters - C.TXT\r\n"},
      {"COPY A.TXT B.TXT /Q", 1, "Invalid switch - /Q\r\n"},
      {"TYPE *.TXT", 1, "Invalid filename or file not found\r\n"},
      {"TYPE A.TXT B.TXT", 1, "Too many parameters - B.TXT\r\n"},
      {"REN *.DAT *.BIN", 0, ""},
      {"REN A.TXT B.TXT", 1, "Duplicate file name or file not found\r\n"},
      {"REN A.TXT C:\\X.TXT", 1, "Invalid parameter\r\n"},
      {"REN A.TXT", 1, "Required parameter missing\r\n"},
      {"DEL NONE.*", 1, "File not found\r\n"},
      {"DEL", 1, "Required parameter missing\r\n"},
      {"MD", 1, "Required parameter missing\r\n"},
      {"MD DOCS", 1, "Unable to create directory\r\n"},
      {"RD NONE", 1, "Invalid path, not directory,\r\nor directory not empty\r\n"},
      {"RD DOCS", 1, "Invalid path, not directory,\r\nor directory not empty\r\n"},
      {"CD DOCS\\README.TXT", 1, "Invalid directory\r\n"},
      {"CD Q:\\", 1, "Invalid drive specification\r\n"},
      {"VOL Q:", 1, "Invalid drive specification\r\n"},
      {"SET NAME", 1, "Syntax error\r\n"},
      {"IF EXIST", 1, "Syntax error\r\n"},
      {"IF ==x ECHO y", 1, "Syntax error\r\n"},
      {"IF ERRORLEVEL x ECHO y", 1, "Syntax error\r\n"},
      {"IF a==a", 1, "Syntax error\r\n"},
      {"IF a==A ECHO same", 0, ""},  // strings compare with their case
      {"IF NOT a==A ECHO different", 0, "different\r\n"},
      {"IF EXIST *.DAT ECHO wildcards", 0, "wildcards\r\n"},
      {"IF EXIST DOCS\\NUL ECHO a directory", 0, "a directory\r\n"},
      {"FOR %f IN (*.TXT X) DO ECHO [%f]", 0, "[A.TXT]\r\n[B.TXT]\r\n[X]\r\n"},
      {"FOR %f IN (DOCS\\*.TXT) DO TYPE %f", 0, "read me\r\n"},
      {"FOR %f IN (a) DO FOR %g IN (b) DO ECHO %f%g", 1, "FOR cannot be nested\r\n"},
      {"FOR f IN (a) DO ECHO", 1, "Syntax error\r\n"},
      {"FOR %f IN a DO ECHO %f", 1, "Syntax error\r\n"},
      {"FOR %f IN (a) ECHO %f", 1, "Syntax error\r\n"},
      {"GOTO LABEL", 0, ""},  // outside a batch file: nothing
      {"SHIFT", 0, ""},
  };
  for (const LineCase& k : cases) {
    SCOPED_TRACE(k.line);
    std::filesystem::remove_all(c.path());
    std::filesystem::create_directory(c.path());
    files();
    console.clear();
    boot();
    EXPECT_EQ(shell(k.line), k.code);
    EXPECT_EQ(console, k.output);
  }
}

TEST_F(Commands, CopyWithWildcardsAndToADirectoryKeepsTheStamps) {
  files();
  struct stat before;
  ::stat((c.path() / "A.TXT").c_str(), &before);
  timespec old[2] = {{before.st_atime, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (c.path() / "A.TXT").c_str(), old, 0);
  boot();
  EXPECT_EQ(shell("COPY A.TXT DOCS"), 0);
  EXPECT_EQ(shell("COPY *.TXT *.BAK"), 0);
  EXPECT_EQ(hostFile("DOCS/A.TXT"), "alpha\r\n");
  EXPECT_EQ(hostFile("A.BAK"), "alpha\r\n");
  EXPECT_EQ(hostFile("B.BAK"), "beta\r\n");
  struct stat copied;
  ::stat((c.path() / "DOCS" / "A.TXT").c_str(), &copied);
  EXPECT_EQ(copied.st_mtime / 2, 1000000000 / 2);  // DOS's stamps count in two seconds
}

// A file typed at the console: CON is a source up to Ctrl-Z.
TEST_F(Commands, CopyConMakesAFileOfWhatIsTyped) {
  boot();
  type("first line\nsecond\n");
  press(0x2C1A);  // Ctrl-Z
  type("\n");
  EXPECT_EQ(shell("COPY CON NOTE.TXT"), 0);
  EXPECT_EQ(hostFile("NOTE.TXT"), "first line\r\nsecond\r\n");
  EXPECT_EQ(console, "first line\r\nsecond\r\n^Z\r\n        1 file(s) copied\r\n");
}

// At the prompt COPY asks before it replaces a file; /Y, COPYCMD=/Y and batch files do not.
TEST_F(Commands, CopyAsksBeforeReplacingAtThePromptOnly) {
  files();
  writeFile("DOCS/A.TXT", "old a\r\n");
  writeFile("DOCS/B.TXT", "old b\r\n");
  writeFile("COPYALL.BAT", "@COPY *.TXT DOCS\r\n");
  boot();
  type("COPY *.TXT DOCS\nnnCOPY *.TXT DOCS\naEXIT\n");
  EXPECT_EQ(prompt(), 0);
  EXPECT_EQ(console,
            "C:\\>COPY *.TXT DOCS\r\n"
            "A.TXT\r\nOverwrite C:\\DOCS\\A.TXT (Yes/No/All)?N\r\n"
            "B.TXT\r\nOverwrite C:\\DOCS\\B.TXT (Yes/No/All)?N\r\n"
            "        0 file(s) copied\r\n"
            "\r\nC:\\>COPY *.TXT DOCS\r\n"
            "A.TXT\r\nOverwrite C:\\DOCS\\A.TXT (Yes/No/All)?A\r\n"
            "B.TXT\r\n"
            "        2 file(s) copied\r\n"
            "\r\nC:\\>EXIT\r\n");
  EXPECT_EQ(hostFile("DOCS/B.TXT"), "beta\r\n");
  // Ctrl-C at the question ends the command; a device is not asked about.
  writeFile("DOCS/A.TXT", "old a\r\n");
  console.clear();
  type("COPY A.TXT DOCS\n");
  press(kCtrlC);
  type("COPY A.TXT CON\nEXIT\n");
  EXPECT_EQ(prompt(), 0);
  EXPECT_EQ(console,
            "C:\\>COPY A.TXT DOCS\r\nOverwrite C:\\DOCS\\A.TXT (Yes/No/All)?^C\r\n"
            "\r\nC:\\>COPY A.TXT CON\r\nalpha\r\n        1 file(s) copied\r\n"
            "\r\nC:\\>EXIT\r\n");
  EXPECT_EQ(hostFile("DOCS/A.TXT"), "old a\r\n");
  console.clear();
  type("COPY /Y A.TXT DOCS\nSET COPYCMD=/Y\nCOPY B.TXT DOCS\nCOPYALL\nEXIT\n");
  EXPECT_EQ(prompt(), 0);
  EXPECT_EQ(console.find("Overwrite"), std::string::npos) << console;
  EXPECT_EQ(hostFile("DOCS/A.TXT"), "alpha\r\n");
}

// "All files in directory will be deleted!": a line answers, Y or N; anything else asks again.
TEST_F(Commands, DelOfAWholeDirectoryAsksFirst) {
  files();
  writeFile("DOCS/HIDDEN.TXT", "h");
  boot();
  setAttributes("C:\\DOCS\\HIDDEN.TXT", dosattr::kHidden);
  type("maybe\nn\nDEL DOCS\ny\nEXIT\n");
  EXPECT_EQ(prompt("/C DEL *.*"), 0);
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_EQ(prompt(), 0);
  EXPECT_FALSE(exists("DOCS/README.TXT"));
  EXPECT_TRUE(exists("DOCS/HIDDEN.TXT"));  // DEL leaves hidden files alone, as DIR shows none
  EXPECT_EQ(console,
            "All files in directory will be deleted!\r\n"
            "Are you sure (Y/N)?maybe\r\nAre you sure (Y/N)?n\r\n"
            "C:\\>DEL DOCS\r\n"
            "All files in directory will be deleted!\r\n"
            "Are you sure (Y/N)?y\r\n"
            "\r\nC:\\>EXIT\r\n");
}

TEST_F(Commands, DirectoriesAndDrives) {
  files();
  ordane::test::TempDir d;
  std::filesystem::create_directory(d.path() / "SUB");
  DosConfig config;
  config.drives['D'] = d.path();
  boot(config);
  EXPECT_EQ(shell("MD NEW"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(c.path() / "NEW"));
  EXPECT_EQ(shell("CD D:\\SUB"), 0);
  EXPECT_EQ(dos->currentDrive(), 2);  // CD of another drive leaves the current one
  EXPECT_EQ(shell("CD D:"), 0);
  EXPECT_EQ(shell("D:"), 0);
  EXPECT_EQ(shell("RD \\SUB"), 1);  // the current directory of D:
  EXPECT_EQ(shell("C:"), 0);
  EXPECT_EQ(shell("RD NEW"), 0);
  EXPECT_FALSE(std::filesystem::exists(c.path() / "NEW"));
  EXPECT_EQ(console, "D:\\SUB\r\nAttempt to remove current directory - D:\\SUB\r\n");
}

TEST_F(Commands, VerVolAndPromptCodes) {
  ordane::test::TempDir d;
  std::filesystem::create_directory(d.path() / "LABEL");
  DosConfig config;
  config.drives['D'] = d.path() / "LABEL";
  config.version = 0x0005;  // 5.00
  boot(config);
  writeFile("P.BAT", "@ECHO OFF\r\nPROMPT $D$_$V$Ex$Hy$Z$\r\nECHO ON\r\nREM\r\n");
  EXPECT_EQ(shell("VER"), 0);
  EXPECT_EQ(shell("VOL D:"), 0);
  EXPECT_EQ(shell("P"), 0);
  EXPECT_EQ(console,
            "\r\nMS-DOS Version 5.00\r\n"
            "\r\n Volume in drive D is LABEL\r\n"
            "\r\nThu 01-01-2026\r\nMS-DOS Version 5.00\x1Bx\b \by$REM\r\n");
}

// CLS clears the screen through the BIOS; into a file it writes the ANSI sequence.
TEST_F(Commands, ClsClearsTheScreenOrWritesTheSequence) {
  DosConfig config;
  boot(config);
  DosConfig onScreen;
  onScreen.consoleOut = nullptr;
  dos.reset();
  onScreen.drives['C'] = c.path();
  onScreen.programs = &programs;
  dos = std::make_unique<Dos>(m, onScreen);
  EXPECT_EQ(shell("ECHO some text"), 0);
  EXPECT_EQ(char(readTextScreen(m.mem()).cell(0, 0) & 0xFF), 's');
  EXPECT_EQ(shell("CLS"), 0);
  TextScreen screen = readTextScreen(m.mem());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(char(screen.cell(x, y) & 0xFF), ' ') << x << "," << y;
  EXPECT_EQ(screen.cursorX, 0);
  EXPECT_EQ(screen.cursorY, 0);
  EXPECT_EQ(shell("CLS > CLS.TXT"), 0);
  EXPECT_EQ(hostFile("CLS.TXT"), "\x1B[2J");
}

TEST_F(Commands, DateAndTimeAreShownAndSetUntilAValueIsTaken) {
  boot();
  // TIME's answers, TIME 25:00's, DATE 2-30-2024's, DATE's and TIME's (Enter: unchanged).
  type("13:61\n1:45:30.5p\n\n7.4.99\n\n\n");
  for (const char* line : {"TIME", "TIME 25:00", "DATE 2-30-2024", "DATE", "TIME"}) EXPECT_EQ(shell(line), 0) << line;
  const std::string first = "Current time is 12:00:0";  // midnight of the stepped clock, some seconds on
  ASSERT_EQ(console.rfind(first, 0), 0u) << console;
  std::string rest = console.substr(console.find("\r\n") + 2);
  EXPECT_EQ(rest.rfind("Enter new time: 13:61\r\nInvalid time\r\nEnter new time: 1:45:30.5p\r\n"
                       "Invalid time\r\nEnter new time: \r\n"
                       "Invalid date\r\nEnter new date (mm-dd-yy): 7.4.99\r\n"
                       "Current date is Sun 07-04-1999\r\nEnter new date (mm-dd-yy): \r\n"
                       "Current time is  1:45:3",
                       0),
            0u)
      << rest;
}

// SET, PATH and the batch state: ECHO comes back as it was when a batch file ends; a batch
// file started without CALL takes the place of the one that started it.
TEST_F(Commands, EnvironmentAndBatchFlow) {
  writeFile("MAIN.BAT", "@ECHO OFF\r\nCALL SUB a b\r\nECHO after sub %ERR%\r\nNEXT\r\nECHO never\r\n");
  writeFile("SUB.BAT", "ECHO sub %0 %1 %2 %3\r\nSHIFT\r\nSHIFT\r\nSHIFT\r\nECHO shifted [%0][%1]\r\nSET ERR=set\r\n");
  writeFile("NEXT.BAT",
            "ECHO next\r\nGOTO Long_Label_Name\r\n:long_lab\r\nECHO found\r\nGOTO :END of it\r\nECHO "
            "never\r\n:end\r\nSETERR 7\r\n");
  boot();
  EXPECT_EQ(shell("MAIN"), 7);
  EXPECT_EQ(console, "sub SUB a b \r\nshifted [][]\r\nafter sub set\r\nnext\r\nfound\r\n");
  console.clear();
  type("PATH ;\nPATH\nMAIN\nECHO back\nEXIT\n");
  EXPECT_EQ(prompt(), 0);
  EXPECT_NE(console.find("PATH\r\nNo Path\r\n"), std::string::npos) << console;
  EXPECT_NE(console.find("\r\nC:\\>ECHO back\r\nback\r\n"), std::string::npos) << console;  // ECHO is on again
}

// FOR's command may CALL a batch file that uses FOR itself: the nesting DOS refuses is in one line.
TEST_F(Commands, ForCanCallABatchFileThatUsesFor) {
  writeFile("OUTER.BAT", "@ECHO OFF\r\nFOR %%A IN (1 2) DO CALL INNER %%A\r\n");
  writeFile("INNER.BAT", "FOR %%B IN (x y) DO ECHO %1%%B\r\n");
  boot();
  EXPECT_EQ(shell("OUTER"), 0);
  EXPECT_EQ(console, "1x\r\n1y\r\n2x\r\n2y\r\n");
}

// Internal commands leave ERRORLEVEL as the last program left it; EXIT ends COMMAND.COM
// from a batch file too.
TEST_F(Commands, ErrorlevelIsThePrograms) {
  writeFile("B.BAT", "@ECHO OFF\r\nSETERR 5\r\nDEL NONE.TXT\r\nIF ERRORLEVEL 5 ECHO still 5\r\nEXIT\r\nECHO never\r\n");
  boot();
  EXPECT_EQ(shell("B"), 0);  // the last command was EXIT
  EXPECT_EQ(console, "File not found\r\nstill 5\r\n");
}

}  // namespace
}  // namespace pc::test
