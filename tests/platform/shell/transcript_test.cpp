// A batch file with every construct of COMMAND.COM, typed at the prompt: its screen, line by
// line, as MS-DOS 6.22 shows it (the expected lines follow DOS's documented behaviour).
#include "tests/platform/shell/shell_fixture.h"

namespace pc::test {
namespace {

class Transcript : public ShellFixture {};

constexpr const char* kDemo = R"(@ECHO OFF
REM A batch file with every construct COMMAND.COM knows
ECHO Demo %0 with %1 %2 %3
SET GREETING=hello
ECHO %GREETING% world, from %0
:shift
IF "%1"=="" GOTO shifted
ECHO argument %1
SHIFT
GOTO shift
:shifted
IF EXIST NAMES.TXT ECHO names are here
IF NOT EXIST NONE.TXT ECHO no NONE.TXT
SETERR 3
IF ERRORLEVEL 4 ECHO level 4 or more
IF ERRORLEVEL 3 ECHO level 3 or more
IF NOT ERRORLEVEL 4 ECHO below 4
IF %GREETING%==hello ECHO greeting matches
IF NOT %GREETING% == bye ECHO greeting is not bye
FOR %%F IN (N*.TXT one,two) DO ECHO item %%F
CALL SUB from-demo
ECHO back in %0
SET TEMP=C:\
PATH
PATH Z:\;C:\BIN
PATH
MD WORK
MD WORK
CD WORK
ECHO first> A.TXT
ECHO second>>A.TXT
TYPE A.TXT
COPY A.TXT B.TXT
COPY A.TXT+B.TXT C.TXT
COPY /B A.TXT + B.TXT D.TXT
COPY B.TXT B.TXT
COPY NONE.TXT X.TXT
TYPE C.TXT
REN D.TXT E.TXT
REN NONE.TXT F.TXT
TYPE E.TXT
DEL A.TXT
TYPE A.TXT
SORT < ..\NAMES.TXT
TYPE ..\NAMES.TXT | SORT
SORT < ..\NAMES.TXT > SORTED.TXT
TYPE SORTED.TXT
DIR NONE.*
CD ..
RD WORK
CD WORK
DEL *.*
CD ..
RD WORK
CD WORK
DEL RO.TXT
DEL NONE.TXT
TYPE
DIR /Z
MD A B
NOSUCHCMD
D:
CD
C:
Q:
DATE 12-31-1999
DATE
VOL
PROMPT $N$B$Q$L$G$$
ECHO ON
VER
@ECHO OFF
PROMPT
ECHO.
PAUSE
GOTO nowhere
ECHO not reached
)";

TEST_F(Transcript, EveryConstructAsDosShowsIt) {
  // C: is a directory named as the volume label of DOS 6.22's setup disks.
  ordane::test::TempDir d;
  std::filesystem::path root = c.path() / "MS-DOS_6";
  std::filesystem::create_directory(root);
  auto put = [&root](const char* name, const std::string& text) {
    std::ofstream(root / name, std::ios::binary) << text;
  };
  std::string demo = kDemo;
  std::string crlf;
  for (char ch : demo) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  put("DEMO.BAT", crlf);
  put("SUB.BAT", "ECHO in %0 with %1\r\n");
  put("NAMES.TXT", "pear\r\napple\r\nfig\r\n");
  put("RO.TXT", "keep\r\n");
  DosConfig config;
  config.drives['C'] = root;
  config.drives['D'] = d.path();
  boot(config);
  setAttributes("C:\\RO.TXT", dosattr::kReadOnly);
  // The line, DEL's answer, DATE's (Enter: unchanged), PAUSE's key, then EXIT.
  type("DEMO one two three\ny\n\n EXIT\n");
  EXPECT_EQ(prompt(), 0);

  const char* const expected[] = {
      "C:\\>DEMO one two three",
      "Demo DEMO with one two three",
      "hello world, from DEMO",
      "argument one",
      "argument two",
      "argument three",
      "names are here",
      "no NONE.TXT",
      "level 3 or more",
      "below 4",
      "greeting matches",
      "greeting is not bye",
      "item NAMES.TXT",
      "item one",
      "item two",
      "in SUB with from-demo",
      "back in three",  // SHIFT moved %0 too
      "PATH=Z:\\",
      "PATH=Z:\\;C:\\BIN",
      "Unable to create directory",
      "first",
      "second",
      "        1 file(s) copied",
      "A.TXT",
      "B.TXT",
      "        1 file(s) copied",
      "A.TXT",
      "B.TXT",
      "        1 file(s) copied",
      "File cannot be copied onto itself",
      "        0 file(s) copied",
      "File not found - NONE.TXT",
      "        0 file(s) copied",
      "first",
      "second",
      "first",
      "second",
      "Duplicate file name or file not found",
      "first",
      "second",
      "first",
      "second",
      "File not found - A.TXT",
      "apple",
      "fig",
      "pear",
      "apple",
      "fig",
      "pear",
      "apple",
      "fig",
      "pear",
      "",
      " Volume in drive C is MS-DOS_6",
      " Directory of C:\\WORK",
      "",
      "File not found",
      "Invalid path, not directory,",
      "or directory not empty",
      "All files in directory will be deleted!",
      "Are you sure (Y/N)?y",
      "Invalid directory",
      "Access denied",
      "File not found",
      "Required parameter missing",
      "Invalid switch - /Z",
      "Too many parameters - B",
      "Bad command or file name",
      "D:\\",
      "Invalid drive specification",
      "Current date is Fri 12-31-1999",
      "Enter new date (mm-dd-yy): ",
      "",
      " Volume in drive C is MS-DOS_6",
      "",
      "C|=<>$VER",
      "",
      "MS-DOS Version 6.22",
      "",
      "Press any key to continue . . .",
      "Label not found",
      "",
      "C:\\>EXIT",
  };
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = console.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(console.substr(at, end - at));
  EXPECT_EQ(at, console.size()) << "the screen ends with a line end";
  for (size_t i = 0; i < std::max(lines.size(), std::size(expected)); ++i) {
    std::string want = i < std::size(expected) ? expected[i] : "(nothing)";
    std::string got = i < lines.size() ? lines[i] : "(nothing)";
    ASSERT_EQ(got, want) << "line " << i + 1 << " of the screen:\n" << console;
  }

  // The files it made: a text joined with an end-of-file byte, and gone again with WORK.
  EXPECT_FALSE(std::filesystem::exists(root / "WORK"));
  EXPECT_TRUE(std::filesystem::exists(root / "RO.TXT"));
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

// The copies the batch made, before DEL took them: "+" joins text with one end-of-file byte,
// /B joins the bytes as they are, and a copy is the file.
TEST_F(Transcript, CopyJoinsTextAndBytesAsDosDoes) {
  writeFile("A.TXT",
            "first\r\n\x1A"
            "after");
  writeFile("B.TXT", "second\r\n");
  boot();
  EXPECT_EQ(shell("COPY A.TXT+B.TXT C.TXT"), 0);
  EXPECT_EQ(shell("COPY /B A.TXT + B.TXT D.TXT"), 0);
  EXPECT_EQ(shell("COPY A.TXT E.TXT"), 0);
  EXPECT_EQ(shell("COPY B.TXT+A.TXT"), 0);  // B.TXT gets A.TXT's text at its end
  EXPECT_EQ(hostFile("C.TXT"), "first\r\nsecond\r\n\x1A");
  EXPECT_EQ(hostFile("D.TXT"),
            "first\r\n\x1A"
            "aftersecond\r\n");
  EXPECT_EQ(hostFile("E.TXT"),
            "first\r\n\x1A"
            "after");
  EXPECT_EQ(hostFile("B.TXT"), "second\r\nfirst\r\n\x1A");
  EXPECT_EQ(console,
            "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"
            "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"
            "        1 file(s) copied\r\n"
            "B.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n");
}

}  // namespace
}  // namespace pc::test
