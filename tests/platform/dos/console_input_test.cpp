// Console input as DOS gives it: 0Ah's line editing with the template of the last line, and
// Ctrl-C, which the character functions that check for it answer with "^C" and INT 23h.
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

class ConsoleInput : public DosFixture {
 protected:
  static constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kCtrlC = 0x2E03, kF3 = 0x3D00, kCtrlBreak = 0x0000;

  void type(const std::string& text) {
    for (char ch : text) press(ch == '\n' ? kEnter : uint16_t(uint8_t(ch)));
  }
  void press(uint16_t key) { bios->keyboard().type(KeyStroke{key, 0}); }

  // 0Ah with the buffer at PSP:200h (its size byte set, the rest as the last call left it).
  static std::string readLine(Machine& m, uint16_t psp) {
    m.mem().wb(FarPtr(psp, 0x200), 40);
    Regs r;
    r.ah = 0x0A;
    r.ds = psp;
    r.dx = 0x200;
    call21(m, r);
    return m.mem().readz(FarPtr(psp, 0x202), m.mem().rb(FarPtr(psp, 0x201)));
  }
  static uint8_t function(Machine& m, uint8_t ah) {
    Regs r;
    r.ah = ah;
    return call21(m, r).al;
  }
  static void print(Machine& m, uint16_t psp, const std::string& text) {
    m.mem().writez(FarPtr(psp, 0x300), text);
    Regs r;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(text.size());
    r.ds = psp;
    r.dx = 0x300;
    call21(m, r);
  }
  // An INT 23h handler of the program's: counts its calls; CF set when `end` says so.
  void handleBreak(Machine& m, uint16_t psp, bool end) {
    FarPtr at = m.placeEntry(
        FarPtr(psp, 0x108),
        [this, end](Regs& r) {
          ++breaks;
          r.setCf(end);
        },
        psp);
    Regs r;
    r.ah = 0x25;
    r.al = 0x23;
    r.ds = at.seg;
    r.dx = at.off;
    call21(m, r);
  }

  std::vector<std::string> lines;
  int breaks = 0;
};

TEST_F(ConsoleInput, TheLastLineIsTheTemplateOfTheNextAndEscapeStartsAgainUnderIt) {
  addProgram("READ.EXE", [this](Machine& mm, Regs& entry, Program&) {
    print(mm, entry.ds, "C:\\>");
    lines.push_back(readLine(mm, entry.ds));
    print(mm, entry.ds, "\r\nC:\\>");
    lines.push_back(readLine(mm, entry.ds));
    return 0;
  });
  boot();
  type("dir /w\nver");
  press(kEsc);
  press(kF3);
  press(kEnter);
  EXPECT_EQ(dos->run("Z:\\READ.EXE", "").value(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"dir /w", "dir /w"}));
  EXPECT_EQ(console, "C:\\>dir /w\r\r\nC:\\>ver\\\r\n    dir /w\r");
}

TEST_F(ConsoleInput, CtrlCPrintsItsMarkAndAHandlerThatLetsTheProgramGoOnGetsAFreshLine) {
  addProgram("READ.EXE", [this](Machine& mm, Regs& entry, Program&) {
    handleBreak(mm, entry.ds, false);
    lines.push_back(readLine(mm, entry.ds));
    return 0;
  });
  boot();
  type("ab");
  press(kCtrlC);
  type("cd\n");
  EXPECT_EQ(dos->run("Z:\\READ.EXE", "").value(), 0);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"cd"}));
  EXPECT_EQ(console, "ab^C\r\ncd\r");
}

// A handler that returns with CF set, or none but DOS's own, ends the program: exit type 1.
TEST_F(ConsoleInput, CtrlCEndsTheProgramWhenTheHandlerSaysSoOrThereIsNone) {
  for (bool own : {true, false}) {
    SCOPED_TRACE(own ? "its own handler" : "DOS's handler");
    bool after = false;
    programs = ProgramRegistry();
    addProgram("READ.EXE", [&, own](Machine& mm, Regs& entry, Program&) {
      if (own) handleBreak(mm, entry.ds, true);
      function(mm, 0x08);
      after = true;
      return 0;
    });
    addProgram("PARENT.EXE", [](Machine& mm, Regs& entry, Program&) {
      exec(mm, entry.ds, "Z:\\READ.EXE", "");
      return int(exitCodeWord(mm) >> 8);  // the type of the child's end
    });
    boot();
    press(kCtrlC);
    EXPECT_EQ(dos->run("Z:\\PARENT.EXE", "").value(), 1);
    EXPECT_FALSE(after);
    EXPECT_EQ(console, "^C\r\n");
    console.clear();
  }
}

// 01h, 08h, 0Ah and 0Bh check for Ctrl-C; 06h and 07h read it as a key; Ctrl-Break is Ctrl-C.
TEST_F(ConsoleInput, WhichFunctionsTakeCtrlCAsABreak) {
  std::vector<int> got;
  addProgram("KEYS.EXE", [&](Machine& mm, Regs& entry, Program&) {
    handleBreak(mm, entry.ds, false);
    got.push_back(function(mm, 0x07));  // Ctrl-C as a key
    got.push_back(function(mm, 0x08));  // Ctrl-C: a break, then the next key
    got.push_back(function(mm, 0x01));  // Ctrl-Break: a break, then 'y' echoed
    mm.idle();                          // as a program polling 0Bh waits: the key comes in
    got.push_back(function(mm, 0x0B));  // Ctrl-C waiting: a break, then nothing waits
    got.push_back(breaks);
    return 0;
  });
  boot();
  press(kCtrlC);
  press(kCtrlC);
  press('x');
  press(kCtrlBreak);
  press('y');
  press(kCtrlC);
  EXPECT_EQ(dos->run("Z:\\KEYS.EXE", "").value(), 0);
  EXPECT_EQ(got, (std::vector<int>{3, 'x', 'y', 0, 3}));
  EXPECT_EQ(console, "^C\r\n^C\r\ny^C\r\n");
}

// Standard input from a file: its bytes are the line, a Ctrl-C among them too.
TEST_F(ConsoleInput, ARedirectedInputIsReadAsItStands) {
  writeFile("IN.TXT",
            "a\x03"
            "b\rnext");
  addProgram("READ.EXE", [this](Machine& mm, Regs& entry, Program&) {
    handleBreak(mm, entry.ds, false);
    mm.mem().writez(FarPtr(entry.ds, 0x300), "C:\\IN.TXT");
    Regs o;
    o.ax = 0x3D00;
    o.ds = entry.ds;
    o.dx = 0x300;
    o = call21(mm, o);
    Regs d;
    d.ah = 0x46;
    d.bx = o.ax;
    d.cx = 0;
    call21(mm, d);
    lines.push_back(readLine(mm, entry.ds));
    return 0;
  });
  boot();
  EXPECT_EQ(dos->run("Z:\\READ.EXE", "").value(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"a\x03"
                                             "b"}));
  EXPECT_EQ(breaks, 0);
  EXPECT_EQ(console, "a^Cb\r");
}

// A read of CON edits the line as 0Ah does, and takes Ctrl-C the same way.
TEST_F(ConsoleInput, AReadOfConEditsAndBreaksAsTheLineFunctionDoes) {
  std::string read;
  addProgram("READ.EXE", [&](Machine& mm, Regs& entry, Program&) {
    handleBreak(mm, entry.ds, false);
    Regs r;
    r.ah = 0x3F;
    r.bx = 0;
    r.cx = 64;
    r.ds = entry.ds;
    r.dx = 0x200;
    r = call21(mm, r);
    for (uint16_t i = 0; i < r.ax; ++i) read.push_back(char(mm.mem().rb(FarPtr(entry.ds, uint16_t(0x200 + i)))));
    return 0;
  });
  boot();
  type("no");
  press(kCtrlC);
  type("ab");
  press(kEsc);
  type("ok\n");
  EXPECT_EQ(dos->run("Z:\\READ.EXE", "").value(), 0);
  EXPECT_EQ(read, "ok\r\n");
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(console, "no^C\r\nab\\\r\nok\r\n");
}

}  // namespace
}  // namespace pc::test
