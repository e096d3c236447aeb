// The DOS functions that programs' start-up code and libraries call: FCB name parsing, country
// information and case maps, the extended error, the handle count, and the small ones.
#include <string>

#include "platform/dos/layout.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

// Boots a fresh machine for each test. call() takes the registers by value and returns the result,
// so a test that drops the result still has its own inputs to use again.
class SystemFunctions : public DosFixture {
 protected:
  void SetUp() override { boot(); }
  Regs call(Regs r) { return call21(m, r); }
  static constexpr uint16_t kSeg = 0x5000;  // scratch memory for the calls' buffers
};

// Function 29h reads the text at DS:SI and fills the FCB at ES:DI. The drive byte and name are set
// to known values before each case, which shows the fields the call leaves alone.
TEST_F(SystemFunctions, ParseFileNameFillsTheFcbAsDosDoes) {
  struct Case {
    const char* text;
    uint8_t options;
    uint8_t al, drive;
    const char* name;  // the FCB's 11 characters
    const char* rest;  // the text after what was parsed
  };
  // Option bit 0 skips leading separators; bits 1 to 3 keep the old drive, name or extension when
  // the text has none. AL is 1 when there are wildcards and FFh for a bad drive, though the FCB is
  // still filled: "q:" gives drive 17, as A is 1. A star becomes question marks to the end of its
  // field, and long parts are cut to 8 and 3 characters.
  const Case cases[] = {
      {"  c:file.txt rest", 0x01, 0x00, 3, "FILE    TXT", " rest"},
      {",name.c", 0x01, 0x00, 0, "NAME    C  ", ""},
      {"*.C", 0x00, 0x01, 0, "????????C  ", ""},
      {"fi?e", 0x00, 0x01, 0, "FI?E       ", ""},
      {"q:x", 0x00, 0xFF, 17, "X          ", ""},
      {"verylongname.extension/x", 0x00, 0x00, 0, "VERYLONGEXT", "/x"},
      {"\x84"
       "nd.txt",
       0x00, 0x00, 0,
       "\x8E"
       "ND     TXT",
       ""},
      {"", 0x0E, 0x00, 9, "KEPTNAMEOLD", ""},  // drive, name and extension left as they were
  };
  for (const Case& c : cases) {
    Memory& mem = m.mem();
    mem.writez(FarPtr(kSeg, 0), c.text);
    mem.wb(FarPtr(kSeg, 0x100), 9);
    // Exactly 11 bytes, without the literal's closing zero: the FCB's name has a fixed width and
    // no terminator.
    mem.write(FarPtr(kSeg, 0x101).linear(), std::span(reinterpret_cast<const uint8_t*>("KEPTNAMEOLD"), 11));
    Regs r;
    r.ax = uint16_t(0x2900 | c.options);
    r.ds = kSeg;
    r.si = 0;
    r.es = kSeg;
    r.di = 0x100;
    r = call(r);
    EXPECT_EQ(r.al, c.al) << c.text;
    EXPECT_EQ(mem.rb(FarPtr(kSeg, 0x100)), c.drive) << c.text;
    std::string name;
    for (uint16_t i = 0; i < 11; ++i) name += char(mem.rb(FarPtr(kSeg, uint16_t(0x101 + i))));
    EXPECT_EQ(name, c.name) << c.text;
    // The returned SI points just past the parsed text.
    EXPECT_EQ(mem.readz(FarPtr(kSeg, r.si)), c.rest) << c.text;
  }
}

TEST_F(SystemFunctions, CountryInformationAndCaseMapsAreThoseOfCodePage437) {
  Memory& mem = m.mem();
  Regs r;
  r.ax = 0x3800;
  r.ds = kSeg;
  r.dx = 0;
  r = call(r);
  EXPECT_FALSE(r.cf());
  EXPECT_EQ(r.bx, 1) << "the United States";
  EXPECT_EQ(mem.readz(FarPtr(kSeg, 0x02)), "$");
  EXPECT_EQ(mem.readz(FarPtr(kSeg, 0x09)), ".");
  EXPECT_EQ(mem.rb(FarPtr(kSeg, 0x10)), 2);
  Regs map;
  map.al = 0x81;  // u with diaeresis
  // The country block holds a far pointer to a routine, not a table. It is called with the
  // character in AL and answers in AL.
  m.farCall(mem.rfar(FarPtr(kSeg, 0x12)), map);
  EXPECT_EQ(map.al, 0x9A) << "the case map routine";

  Regs table;
  table.ax = 0x6502;
  table.es = kSeg;
  table.di = 0x40;
  // The answer takes 5 bytes: an id byte at 0x40, then the far pointer read from 0x41.
  table.cx = 5;
  table = call(table);
  EXPECT_FALSE(table.cf());
  FarPtr upper = mem.rfar(FarPtr(kSeg, 0x41));
  EXPECT_EQ(mem.rw(upper), 128);
  // The table starts with its length as a word and covers 80h to FFh, so the entry for 84h is at 2
  // + 4.
  EXPECT_EQ(mem.rb(upper + uint16_t(2 + 0x04)), 0x8E) << "84h a with diaeresis";
  EXPECT_EQ(mem.rb(upper + uint16_t(2 + 0x03)), 'A') << "83h a with circumflex has no capital of its own";

  struct Char {
    uint8_t in, out;
  };
  for (Char c : {Char{'a', 'A'}, Char{'Z', 'Z'}, Char{0xA4, 0xA5}, Char{0xE1, 0xE1}}) {
    Regs one;
    one.ax = 0x6520;
    one.dl = c.in;
    EXPECT_EQ(call(one).dl, c.out) << int(c.in);
  }
  // The literal is split because the "d" would otherwise be read as another digit of the hex
  // escape.
  mem.writez(FarPtr(kSeg, 0x80),
             "mix\x87"
             "d");
  Regs text;
  text.ax = 0x6522;
  text.ds = kSeg;
  text.dx = 0x80;
  call(text);
  EXPECT_EQ(mem.readz(FarPtr(kSeg, 0x80)),
            "MIX\x80"
            "D");
  Regs yes;
  yes.ax = 0x6523;
  yes.dl = 'y';
  // AX is 1 for a yes and 2 for a character that is neither yes nor no.
  EXPECT_EQ(call(yes).ax, 1);
  yes.dl = 'x';
  EXPECT_EQ(call(yes).ax, 2);
}

// The failed open leaves its error behind for function 59h to report, so no other DOS call may
// come between the two.
TEST_F(SystemFunctions, TheExtendedErrorTellsTheLastErrorWithItsClass) {
  m.mem().writez(FarPtr(kSeg, 0), "C:\\NONE.TXT");
  Regs open;
  open.ax = 0x3D00;
  open.ds = kSeg;
  open.dx = 0;
  ASSERT_TRUE(call(open).cf());
  Regs r;
  r.ah = 0x59;
  r.bx = 0;
  r = call(r);
  EXPECT_EQ(r.ax, doserr::kFileNotFound);
  EXPECT_EQ(r.bh, 8) << "class: not found";
  EXPECT_EQ(r.bl, 3) << "action: ask the user";
  EXPECT_EQ(r.ch, 2) << "locus: a block device";
}

TEST_F(SystemFunctions, MoreHandlesThanThePspHoldsOnceTheCountIsRaised) {
  // Duplicates handle 1 until the call fails and returns how many succeeded. The copies stay open,
  // so the table is full afterwards.
  auto duplicates = [&] {
    int n = 0;
    for (;; ++n) {
      Regs d;
      d.ah = 0x45;
      d.bx = 1;
      if (call(d).cf()) return n;
    }
  };
  int before = duplicates();
  EXPECT_LE(before, 20);
  Regs grow;
  grow.ah = 0x67;
  grow.bx = 40;
  EXPECT_FALSE(call(grow).cf());
  // The first run used up the old places, so only those added by going from 20 to 40 are left.
  EXPECT_EQ(duplicates(), 20) << "the 20 more places of the grown table";
}

TEST_F(SystemFunctions, TheSmallFunctionsAnswerAsDos) {
  Regs r;
  r.ah = 0x34;
  r = call(r);
  // Compared as linear addresses, since different segment and offset pairs can name the same byte.
  EXPECT_EQ(FarPtr(r.es, r.bx).linear(), (uint32_t(doslayout::kSdaSeg) << 4) + sda::kInDos) << "InDOS";

  r = Regs();
  r.ax = 0x2E01;
  call(r);
  r.ah = 0x54;
  EXPECT_EQ(call(r).al, 1) << "verify";

  r = Regs();
  r.ax = 0x3700;
  EXPECT_EQ(call(r).dl, '/') << "switch character";

  r = Regs();
  r.ax = 0x5801;
  r.bx = 2;
  // Sets the strategy from BX; the next call reads it back in AX.
  call(r);
  r.ax = 0x5800;
  EXPECT_EQ(call(r).ax, 2) << "memory strategy";

  r = Regs();
  r.ax = 0x6601;
  r = call(r);
  EXPECT_EQ(r.bx, 437);
  EXPECT_EQ(r.dx, 437);

  r = Regs();
  r.ax = 0x6300;
  r = call(r);
  // A zero word ends the list of lead-byte ranges, so a zero at its start means an empty list.
  EXPECT_EQ(m.mem().rw(FarPtr(r.ds, r.si)), 0) << "no double-byte ranges";

  r = Regs();
  r.ax = 0x7139;  // a long-name mkdir
  r = call(r);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, 0x7100) << "long names are not supported";
}

}  // namespace
}  // namespace pc::test
