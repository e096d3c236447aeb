/*
 * Drives the INT 10h text services on a simulated PC and checks them from two sides: the raw bytes
 * in the BIOS data area and video memory, and the TextScreen that readTextScreen builds from that
 * memory. pc.int10 takes AH, AL, BX, CX and DX in that order. Mode, page and cursor live in the
 * Pc, so calls within a test build on each other, while separate tests start afresh. A TextScreen
 * is a snapshot and has to be read again after calls that change the screen. A cell word has the
 * character in its low byte and the attribute in its high byte, so 0x0720 is a blank in attribute
 * 07h.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/bios/pc_fixture.h"

namespace pc {
namespace {

using testing::Pc;

// Drops the attributes and keeps the characters. A negative count means up to the end of the row;
// from + count must not go past the last column.
std::string rowText(const TextScreen& s, int y, int from = 0, int count = -1) {
  if (count < 0) count = s.columns - from;
  std::string t;
  for (int x = from; x < from + count; ++x) t += char(s.cell(x, y) & 0xFF);
  return t;
}

void teletype(Pc& pc, std::string_view text) {
  for (char c : text) pc.int10(0x0E, uint8_t(c));
}

TEST(Video, DataAreaForEachScreenSize) {
  struct Case {
    BiosConfig config;
    uint8_t mode;
    // Columns * rows * 2 bytes, rounded up to a multiple of 256: 80x25 takes 4000 bytes and gives
    // 0x1000, 132x50 takes 13200 and gives 0x3400.
    uint16_t pageSize;
    uint16_t charHeight;
    uint16_t crtc;
    uint16_t segment;
  };
  const Case cases[] = {
      {{40, 25, false}, 1, 0x0800, 16, 0x3D4, 0xB800},  {{80, 25, false}, 3, 0x1000, 16, 0x3D4, 0xB800},
      {{80, 43, false}, 3, 0x1B00, 8, 0x3D4, 0xB800},   {{80, 50, false}, 3, 0x2000, 8, 0x3D4, 0xB800},
      {{132, 25, false}, 3, 0x1A00, 16, 0x3D4, 0xB800}, {{132, 50, false}, 3, 0x3400, 8, 0x3D4, 0xB800},
      {{80, 25, true}, 7, 0x1000, 16, 0x3B4, 0xB000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.config.columns << "x" << c.config.rows << (c.config.mono ? " mono" : ""));
    Pc pc(c.config);
    EXPECT_EQ(pc.bda8(0x49), c.mode);
    EXPECT_EQ(pc.bda16(0x4A), c.config.columns);
    EXPECT_EQ(pc.bda16(0x4C), c.pageSize);
    EXPECT_EQ(pc.bda16(0x4E), 0);
    EXPECT_EQ(pc.bda8(0x84), c.config.rows - 1);
    EXPECT_EQ(pc.bda16(0x85), c.charHeight);
    EXPECT_EQ(pc.bda16(0x63), c.crtc);
    // Bits 4-5 of the equipment word give the initial display: 30h mono, 10h colour with 40
    // columns, 20h for the other colour sizes, 132 columns included.
    EXPECT_EQ(pc.bda16(0x10) & 0x30, c.config.mono ? 0x30 : c.config.columns == 40 ? 0x10 : 0x20);
    Regs r = pc.int10(0x0F);
    EXPECT_EQ(r.al, c.mode);
    EXPECT_EQ(r.ah, c.config.columns);
    EXPECT_EQ(r.bh, 0);
    r = pc.int10(0x11, 0x30);
    EXPECT_EQ(r.cx, c.charHeight);
    EXPECT_EQ(r.dl, c.config.rows - 1);
    EXPECT_EQ(pc.int10(0x1A, 0x00).bl, c.config.mono ? 0x07 : 0x08);
    TextScreen s = readTextScreen(pc.m.mem());
    EXPECT_EQ(s.columns, c.config.columns);
    EXPECT_EQ(s.rows, c.config.rows);
    EXPECT_EQ(s.mono, c.config.mono);
    // The first cell is read through the raw segment and the last through the snapshot, so a clear
    // that stops short of the configured size fails.
    EXPECT_EQ(pc.m.mem().rw(FarPtr(c.segment, 0)), 0x0720);
    EXPECT_EQ(s.cell(c.config.columns - 1, c.config.rows - 1), 0x0720);
  }
  // A size outside the supported set is refused by the constructor.
  EXPECT_THROW(Pc(BiosConfig{100, 30}), std::invalid_argument);
}

TEST(Video, FixedDataAreaFields) {
  Pc pc;
  EXPECT_EQ(pc.bda16(0x00), 0x3F8);
  EXPECT_EQ(pc.bda16(0x02), 0x2F8);
  // Keyboard buffer head and tail are equal, which means empty; the words at 80h and 82h bound the
  // buffer itself, 32 bytes from 1Eh up to 3Eh.
  EXPECT_EQ(pc.bda16(0x1A), 0x1E);
  EXPECT_EQ(pc.bda16(0x1C), 0x1E);
  EXPECT_EQ(pc.bda16(0x80), 0x1E);
  EXPECT_EQ(pc.bda16(0x82), 0x3E);
  EXPECT_EQ(pc.bda8(0xA0), 0);
  EXPECT_EQ(pc.bda32(0x6C), 0u);
  for (int v : {0x05, 0x08, 0x09, 0x10, 0x15, 0x16, 0x1A, 0x1B, 0x1C, 0x70, 0x23, 0xFF})
    EXPECT_EQ(pc.m.vector(uint8_t(v)).seg, 0xF000) << v;
}

TEST(Video, WriteAndReadCellsAtTheCursor) {
  Pc pc;
  pc.int10(0x02, 0, 0x0000, 0, 0x0205);  // row 2, column 5
  pc.int10(0x09, 'A', 0x001E, 3);
  EXPECT_EQ(pc.m.mem().rb(FarPtr(0xB800, (2 * 80 + 5) * 2)), 'A');
  EXPECT_EQ(pc.m.mem().rb(FarPtr(0xB800, (2 * 80 + 5) * 2 + 1)), 0x1E);
  // Three copies from column 5 fill columns 5 to 7, so column 8 must still be blank.
  EXPECT_EQ(pc.cell(7, 2), 0x1E41);
  EXPECT_EQ(pc.cell(8, 2), 0x0720);
  EXPECT_EQ(pc.int10(0x03).dx, 0x0205);  // the cursor did not move
  pc.int10(0x0A, 'b', 0, 1);             // character only: the attribute stays
  EXPECT_EQ(pc.cell(5, 2), 0x1E62);
  EXPECT_EQ(pc.int10(0x08).ax, 0x1E62);
  // A count past the end of the page wraps through rows and stops at the page's end.
  pc.int10(0x02, 0, 0, 0, 0x184F);  // row 24, column 79
  // One cell is left on the page. Without the cut, 500 cells from offset 3998 would run to offset
  // 4998, past 0x1000 where page 1 begins.
  pc.int10(0x09, 'Z', 0x0070, 500);
  EXPECT_EQ(pc.cell(79, 24), 0x705A);
  EXPECT_EQ(pc.m.mem().rw(FarPtr(0xB800, 0x1000)), 0x0720);  // page 1 untouched
}

TEST(Video, ScrollWindowUpAndDown) {
  Pc pc;
  // Fills each of rows 0 to 4 with its own digit, so a moved row shows where it came from.
  for (int y = 0; y < 5; ++y) {
    pc.int10(0x02, 0, 0, 0, uint16_t(y << 8));
    pc.int10(0x09, uint8_t('0' + y), 0x07, 80);
  }
  // Up one line in rows 1-3, columns 10-20, filling with 1Fh.
  pc.int10(0x06, 1, 0x1F00, 0x010A, 0x0314);
  TextScreen s = readTextScreen(pc.m.mem());
  EXPECT_EQ(rowText(s, 1, 9, 13), "1222222222221");  // columns 9 and 21 lie outside
  EXPECT_EQ(rowText(s, 2, 10, 11), "33333333333");
  EXPECT_EQ(s.cell(10, 3), 0x1F20);
  EXPECT_EQ(s.cell(9, 3), 0x0733);
  EXPECT_EQ(rowText(s, 4, 10, 1), "4");
  // Down two lines in the same window.
  pc.int10(0x07, 2, 0x4E00, 0x010A, 0x0314);
  s = readTextScreen(pc.m.mem());
  // The first scroll left the window's rows as 2, 3 and blank. Moving down two puts the 2s in row
  // 3 and leaves rows 1 and 2 to the new fill.
  EXPECT_EQ(s.cell(10, 1), 0x4E20);
  EXPECT_EQ(s.cell(10, 2), 0x4E20);
  EXPECT_EQ(rowText(s, 3, 10, 1), "2");
  // AL = 0 clears; a lower-right corner beyond the screen is cut at its edge.
  pc.int10(0x06, 0, 0x7100, 0x0000, 0xFFFF);
  s = readTextScreen(pc.m.mem());
  for (uint16_t c : s.cells) ASSERT_EQ(c, 0x7120);
}

TEST(Video, TeletypeControlsWrapAndScroll) {
  Pc pc;
  teletype(pc, "AB\rC");
  TextScreen s = readTextScreen(pc.m.mem());
  // CR goes back to column 0 without erasing, so C replaces A and B stays.
  EXPECT_EQ(rowText(s, 0, 0, 2), "CB");
  EXPECT_EQ(s.cursorX, 1);
  teletype(pc, "\b\b\b\a");  // BS stops at column 0; BEL shows nothing
  s = readTextScreen(pc.m.mem());
  EXPECT_EQ(s.cursorX, 0);
  // Backspace moves the cursor but leaves the characters in place.
  EXPECT_EQ(rowText(s, 0, 0, 3), "CB ");
  teletype(pc, std::string(81, 'x'));  // wraps into row 1
  s = readTextScreen(pc.m.mem());
  EXPECT_EQ(s.cursorY, 1);
  EXPECT_EQ(s.cursorX, 1);
  // On the last row a line feed scrolls the whole screen, new line in the cursor cell's colour.
  pc.int10(0x02, 0, 0, 0, 0x1800);
  // Function 09h leaves the cursor at column 0, so the teletype text below overwrites the first
  // four of the 80 Ls and the rest stay visible.
  pc.int10(0x09, 'L', 0x2F, 80);
  teletype(pc, "last\r\n");
  s = readTextScreen(pc.m.mem());
  EXPECT_EQ(s.cursorY, 24);
  EXPECT_EQ(s.cursorX, 0);
  EXPECT_EQ(rowText(s, 0, 0, 2), "x ");  // row 1 moved up to row 0
  EXPECT_EQ(rowText(s, 23, 0, 6), "lastLL");
  EXPECT_EQ(s.cell(0, 24), 0x2F20);
  EXPECT_EQ(s.cell(79, 24), 0x2F20);
}

TEST(Video, WriteString) {
  Pc pc;
  pc.m.mem().write(FarPtr(0x3000, 0).linear(),
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("Hi\r\nyo"), 6));
  Regs r;
  r.ah = 0x13;
  r.al = 0x01;  // cursor follows
  r.bl = 0x4F;
  r.cx = 6;
  r.dx = 0x0A4E;  // row 10, column 78
  r.es = 0x3000;
  pc.m.intr(0x10, r);
  TextScreen s = readTextScreen(pc.m.mem());
  EXPECT_EQ(s.cell(78, 10), 0x4F48);
  EXPECT_EQ(s.cell(79, 10), 0x4F69);
  // H and i fill columns 78 and 79, the wrap leads to row 11, CR changes nothing there and LF
  // moves to row 12, where "yo" leaves the cursor at column 2.
  EXPECT_EQ(s.cell(0, 12), 0x4F79);  // wrapped to row 11, then CR LF
  EXPECT_EQ(s.cursorY, 12);
  EXPECT_EQ(s.cursorX, 2);
  // The literal is split because B is a hex digit and would otherwise be read as part of the \x1e
  // escape.
  pc.m.mem().write(FarPtr(0x3000, 0x10).linear(), std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("A\x1e"
                                                                                                            "B\x2f"),
                                                                           4));
  r.al = 0x02;  // pairs; the cursor goes back
  // CX counts characters, not bytes: two pairs take four bytes. AH and ES are still those of the
  // first call.
  r.cx = 2;
  r.bp = 0x10;
  r.dx = 0x0000;
  pc.m.intr(0x10, r);
  s = readTextScreen(pc.m.mem());
  EXPECT_EQ(s.cell(0, 0), 0x1E41);
  EXPECT_EQ(s.cell(1, 0), 0x2F42);
  EXPECT_EQ(s.cursorY, 12);
}

TEST(Video, TeletypeOnWideAndNarrowScreens) {
  for (BiosConfig config : {BiosConfig{132, 50}, BiosConfig{40, 25}}) {
    SCOPED_TRACE(config.columns);
    Pc pc(config);
    // Three characters more than the screen holds: the text must scroll exactly once, leaving row
    // 0 full and three characters on the last row.
    teletype(pc, std::string(size_t(config.columns) * size_t(config.rows) + 3, '#'));
    TextScreen s = readTextScreen(pc.m.mem());
    EXPECT_EQ(s.cursorY, config.rows - 1);
    EXPECT_EQ(s.cursorX, 3);
    EXPECT_EQ(rowText(s, config.rows - 1, 0, 4), "### ");
    EXPECT_EQ(rowText(s, 0), std::string(size_t(config.columns), '#'));
  }
}

TEST(Video, SetModeKeepsConfiguredSize) {
  Pc pc(BiosConfig{132, 50});
  teletype(pc, "hello");
  pc.int10(0x00, 0x01);
  EXPECT_EQ(pc.bda16(0x4A), 40);
  EXPECT_EQ(pc.bda8(0x84), 24);
  // Mode 3 brings back the configured 132x50, although mode 1 had just switched to 40x25.
  pc.int10(0x00, 0x03);
  EXPECT_EQ(pc.bda16(0x4A), 132);
  EXPECT_EQ(pc.bda8(0x84), 49);
  EXPECT_EQ(pc.int10(0x03).dx, 0);
  pc.int10(0x00, 0x13);  // graphics: not available, nothing changes
  EXPECT_EQ(pc.bda8(0x49), 3);
  teletype(pc, "kept");
  pc.int10(0x00, 0x83);  // bit 7: keep video memory
  // The k of "kept" survives the mode set because of bit 7, and the plain mode 3 below clears it.
  EXPECT_EQ(readTextScreen(pc.m.mem()).cell(0, 0), 0x076B);
  EXPECT_EQ(pc.int10(0x0F).al, 0x83);
  pc.int10(0x00, 0x03);
  EXPECT_EQ(readTextScreen(pc.m.mem()).cell(0, 0), 0x0720);

  Pc mono(BiosConfig{80, 25, true});
  // A mono machine answers a request for colour mode 3 with mode 7.
  mono.int10(0x00, 0x03);
  EXPECT_EQ(mono.bda8(0x49), 7);
}

TEST(Video, PagesAndCursorShapeInTextScreen) {
  Pc pc;
  pc.int10(0x02, 0, 0x0100, 0, 0x0304);  // page 1 cursor
  pc.int10(0x09, 'P', 0x0107, 1);        // written on page 1
  TextScreen s = readTextScreen(pc.m.mem());
  // Page 0 is still the one displayed, so the write to page 1 must not show yet.
  EXPECT_EQ(s.cell(4, 3), 0x0720);
  pc.int10(0x05, 1);
  EXPECT_EQ(pc.bda16(0x4E), 0x1000);
  s = readTextScreen(pc.m.mem());
  EXPECT_EQ(s.cell(4, 3), 0x0750);
  EXPECT_EQ(s.cursorX, 4);
  EXPECT_EQ(s.cursorY, 3);
  EXPECT_EQ(pc.int10(0x0F).bh, 1);
  pc.int10(0x05, 9);  // no such page
  EXPECT_EQ(pc.bda8(0x62), 1);

  struct Case {
    uint16_t shape;
    bool hidden;
  };
  // CH is the first scan line and CL the last. The cursor is hidden by bit 5 of CH (2000h), by a
  // start after the end (0E0Ch), or by a start below the 16-line cell (1011h).
  for (Case c :
       {Case{0x0D0E, false}, Case{0x2000, true}, Case{0x0E0C, true}, Case{0x1011, true}, Case{0x000F, false}}) {
    pc.int10(0x01, 0, 0, c.shape);
    s = readTextScreen(pc.m.mem());
    EXPECT_EQ(s.cursorShape, c.shape);
    EXPECT_EQ(s.cursorHidden, c.hidden) << std::hex << c.shape;
    EXPECT_EQ(pc.int10(0x03, 0, 0x0100).cx, c.shape);
  }
  // A visible shape comes first, so that only the position can hide the cursor in the check below.
  pc.int10(0x01, 0, 0, 0x0607);
  pc.int10(0x02, 0, 0x0100, 0, 0x1950);  // row 25, column 80: off the screen
  EXPECT_TRUE(readTextScreen(pc.m.mem()).cursorHidden);
}

// Programs can write any value to the data area, so both the snapshot and the INT 10h services
// have to cope with impossible sizes. The calls without an expectation of their own are there to
// run through with those values.
TEST(Video, PokedDataAreaStaysInsideVideoMemory) {
  Pc pc;
  pc.m.mem().ww(0x44A, 0);       // no columns
  pc.m.mem().wb(0x484, 0xFF);    // 256 rows
  pc.m.mem().ww(0x44E, 0x7FFF);  // page offset at the window's end
  pc.m.mem().ww(0x450, 0xFFFF);
  TextScreen s = readTextScreen(pc.m.mem());
  // Zero columns count as one, and the cell count must agree with the row count reported.
  EXPECT_EQ(s.columns, 1);
  EXPECT_EQ(s.cells.size(), size_t(s.rows));
  EXPECT_TRUE(s.cursorHidden);
  teletype(pc, "wild\r\n\b");
  pc.int10(0x06, 0, 0x0700, 0, 0xFFFF);
  pc.int10(0x09, 'q', 0x07, 0xFFFF);
  pc.m.mem().ww(0x44A, 0xFFFF);
  teletype(pc, "x");
  EXPECT_EQ(readTextScreen(pc.m.mem()).columns, 255);
}

}  // namespace
}  // namespace pc
