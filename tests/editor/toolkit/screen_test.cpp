/*
 * Checks the screen layer against the cells and the cursor of an emulated PC: set-up, windows,
 * cursor movement, writing, colours, cursor shapes and draw hooks. Window and cursor calls take
 * 1-based coordinates, the cursor ones relative to the window, while CellPos and the cell readers
 * count from 0 on the whole screen. Tests share the toolkit's state within one body, so window,
 * attribute and flags set by one step hold for the steps after it. The last test repeats the main
 * operations in a mode where the toolkit does not treat the screen as text.
 */
#include "editor/toolkit/screen.h"

#include "tests/editor/toolkit/toolkit_fixture.h"

namespace kavelo::testing {
namespace {

using Screen = ScreenTest;

TEST_F(Screen, InitScreenTakesAttributeOfBottomRightCellAndBiosCursor) {
  // Each cell is a character byte followed by its attribute byte, hence the + 1 for the attribute
  // of column 79, row 24.
  m.mem().wb(0xB8000 + (24 * 80 + 79) * 2 + 1, 0x1E);
  pc::Regs r;
  r.ah = 0x02;
  r.dx = 0x0305;  // row 3, column 5
  m.intr(0x10, r);
  // The fixture has already called InitScreen once, so this second call must read the attribute
  // and the cursor afresh.
  InitScreen(tk);
  EXPECT_EQ(tk.TextAttr, 0x1E);
  EXPECT_EQ(tk.CursorPos, (CellPos{5, 3}));
  EXPECT_EQ(tk.ScreenMax, (CellPos{79, 24}));
  EXPECT_EQ(tk.WindowMax, tk.ScreenMax);
  EXPECT_TRUE(tk.TextModeActive);
}

// Builds its own machine for each size, because the fixture's BIOS has a fixed configuration. At
// 132 columns a row takes 264 bytes, more than a byte can hold.
TEST(ScreenSize, InitScreenReadsRowsAndColumnsFromTheDataArea) {
  struct Case {
    int columns, rows;
  };
  for (Case c : {Case{80, 50}, Case{132, 43}, Case{40, 25}}) {
    pc::Machine m;
    pc::Bios bios(m, {c.columns, c.rows});
    Toolkit tk(m);
    InitScreen(tk);
    EXPECT_EQ(tk.ScreenMax, (CellPos{uint8_t(c.columns - 1), uint8_t(c.rows - 1)})) << c.columns << "x" << c.rows;
    EXPECT_EQ(tk.BytesPerRow, c.columns * 2);
  }
}

// The cases depend on their order: the three bad windows must leave the one set by the first case
// in place.
TEST_F(Screen, SetWindowSwapsReversedCornersAndIgnoresBadOnes) {
  struct Case {
    uint8_t x1, y1, x2, y2;
    CellPos min, max;
  };
  const Case cases[] = {
      // clang-format off
      {10, 5, 1, 1, {0, 0}, {9, 4}},
      {0, 1, 10, 10, {0, 0}, {9, 4}},    // ignored: keeps the previous window
      {1, 1, 81, 25, {0, 0}, {9, 4}},    // beyond the screen
      {1, 0, 10, 10, {0, 0}, {9, 4}},
      {3, 4, 80, 25, {2, 3}, {79, 24}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SetWindow(tk, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(tk.WindowMin, c.min) << int(c.x1) << "," << int(c.y1) << "," << int(c.x2) << "," << int(c.y2);
    EXPECT_EQ(tk.WindowMax, c.max);
    EXPECT_EQ(tk.CursorPos, tk.WindowMin);
  }
}

// The column is first moved to the screen and cut to a signed byte, then shifted by the window
// width until it is inside. For x = 128 that is 127 + 10 = 137, or -119 as a byte; adding 20 seven
// times gives 21, which is window column 12. Plain wrapping would give 8.
TEST_F(Screen, GotoXYWrapsAroundTheWindowInSignedBytes) {
  SetWindow(tk, 11, 6, 30, 15);  // 20 x 10
  struct Case {
    uint8_t x, y, whereX, whereY;
  };
  const Case cases[] = {
      // clang-format off
      {1, 1, 1, 1},   {0, 1, 20, 1},   {21, 1, 1, 1},  {20, 10, 20, 10}, {1, 0, 1, 10},
      {45, 25, 5, 5}, {128, 1, 12, 1}, {200, 3, 4, 3},  // 137 and 209 wrap negative as bytes
      // clang-format on
  };
  for (const Case& c : cases) {
    GotoXY(tk, c.x, c.y);
    EXPECT_EQ(WhereX(tk), c.whereX) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(WhereY(tk), c.whereY) << int(c.x) << "," << int(c.y);
  }
}

TEST_F(Screen, BottomRightCellWrapsToTopLeftWithoutScrollingWhenScrollAtBottomIsClear) {
  SetWindow(tk, 1, 1, 10, 3);
  fillRow(0, "top");
  tk.ScrollAtBottom = false;
  tk.CursorFollows = false;
  // Taken before GotoXY, so neither the move nor the write may touch the BIOS cursor while
  // CursorFollows is off.
  auto before = biosCursor();
  GotoXY(tk, 10, 3);
  WriteChar(tk, 'Z');
  EXPECT_EQ(ch(9, 2), 'Z');
  EXPECT_EQ(row(0, 0, 3), "top");
  EXPECT_EQ(tk.CursorPos, (CellPos{0, 0}));
  EXPECT_EQ(biosCursor(), before);
}

TEST_F(Screen, BottomRightCellScrollsTheWindowWhenScrollAtBottomIsSet) {
  SetWindow(tk, 2, 1, 10, 3);
  fillRow(0, "Atop");
  fillRow(1, "Bmid");
  fillRow(3, "Cout");  // below the window: untouched
  tk.TextAttr = 0x1F;
  GotoXY(tk, 9, 3);
  // The Z goes into the last cell first and the scroll comes after it, so it ends up one row
  // higher and the cursor stands at the start of the new blank row.
  WriteChar(tk, 'Z');
  EXPECT_EQ(row(0, 0, 4), "Amid");  // column 0 is outside the window
  EXPECT_EQ(row(1, 1, 9), "        Z");
  EXPECT_EQ(row(1, 2, 9), std::string(9, ' '));
  EXPECT_EQ(attr(1, 2), 0x1F);
  EXPECT_EQ(row(0, 3, 4), "Cout");
  EXPECT_EQ(tk.CursorPos, (CellPos{1, 2}));
  EXPECT_EQ(biosCursor(), std::make_pair(1, 2));
}

TEST_F(Screen, LineFeedOnTheBottomRowKeepsTheColumn) {
  SetWindow(tk, 1, 1, 10, 3);
  GotoXY(tk, 4, 3);
  LineFeed(tk);
  EXPECT_EQ(WhereX(tk), 4);
  EXPECT_EQ(WhereY(tk), 3);
  // With scrolling off, a line feed on the bottom row goes to the top row, still in the same
  // column.
  tk.ScrollAtBottom = false;
  LineFeed(tk);
  EXPECT_EQ(WhereX(tk), 4);
  EXPECT_EQ(WhereY(tk), 1);
}

TEST_F(Screen, WriteTextWrapsAtTheWindowEdgeAndClearToEolStopsThere) {
  SetWindow(tk, 3, 2, 6, 4);
  tk.TextAttr = 0x4E;
  WriteText(tk, "abcdef");
  EXPECT_EQ(row(2, 1, 4), "abcd");
  EXPECT_EQ(row(2, 2, 2), "ef");
  EXPECT_EQ(attr(2, 1), 0x4E);
  EXPECT_EQ(WhereX(tk), 3);
  // The window covers screen columns 2 to 5. Column 2 in it is screen column 3, so only the digits
  // 3, 4 and 5 are cleared, and the 6 beyond the edge stays.
  fillRow(2, "0123456789");
  GotoXY(tk, 2, 2);
  ClearToEol(tk);
  EXPECT_EQ(row(0, 2, 8), "012   67");
  EXPECT_EQ(WhereX(tk), 2);
}

TEST_F(Screen, ReadCellReturnsCharacterAndAttributeAndAdvances) {
  PutCell(tk, {4, 0}, 'Q', 0x2A);
  GotoXY(tk, 5, 1);
  // The attribute is in the high byte and the character in the low one: 0x51 is 'Q'.
  EXPECT_EQ(ReadCell(tk), 0x2A51);
  EXPECT_EQ(WhereX(tk), 6);
}

TEST_F(Screen, ClearWindowFillsWithBlankCharInTextAttr) {
  SetWindow(tk, 2, 2, 3, 3);
  tk.BlankChar = '.';
  tk.TextAttr = 0x70;
  ClearWindow(tk);
  EXPECT_EQ(row(0, 1, 4), " .. ");
  EXPECT_EQ(attr(2, 2), 0x70);
  EXPECT_EQ(tk.CursorPos, (CellPos{1, 1}));
}

TEST_F(Screen, TextColourAndBackground) {
  struct Case {
    uint8_t start, colour;
    bool background;
    uint8_t result;
  };
  // Colour bit 16 becomes the blink bit 0x80: 0x17 with colour 30 keeps background 0x10 and gives
  // 0x10 + 0x0E + 0x80 = 0x9E. Setting a text colour below 16 clears blink. A background uses only
  // its low three bits and keeps blink, so 12 counts as 4 and turns 0x9E into 0xCE.
  const Case cases[] = {
      {0x17, 14 + 16, false, 0x9E}, {0x9E, 12, true, 0xCE}, {0x9E, 3, false, 0x13},
      {0x0F, 7, true, 0x7F},        {0x8F, 9, true, 0x9F},
  };
  for (const Case& c : cases) {
    tk.TextAttr = c.start;
    if (c.background)
      SetTextBackground(tk, c.colour);
    else
      SetTextColor(tk, c.colour);
    EXPECT_EQ(tk.TextAttr, c.result) << std::hex << int(c.start) << " " << int(c.colour);
  }
}

TEST_F(Screen, CursorShapes) {
  uint16_t start = GetCursorShape(tk);
  HideCursor(tk);
  EXPECT_EQ(GetCursorShape(tk), 0x2000);
  SetCursorShape(tk, start);
  EXPECT_EQ(GetCursorShape(tk), start);
  // A shape has its first scan line in the high byte and its last in the low byte.
  tk.StartCursorShape = 0x0D0E;
  OverwriteCursor(tk);
  EXPECT_EQ(GetCursorShape(tk), 0x080E);  // 16-line font: the lower half
  InsertCursor(tk);
  EXPECT_EQ(GetCursorShape(tk), 0x0E0F);
  EXPECT_FALSE(pc::readTextScreen(m.mem()).cursorHidden);
}

TEST_F(Screen, HooksRunAroundDrawingButNotForEmptyText) {
  int before = 0, after = 0;
  tk.BeforeDrawHook = [&] {
    ++before;
    WriteChar(tk, 'x');  // a hook that draws is not called again from inside itself
  };
  tk.AfterDrawHook = [&] { ++after; };
  WriteText(tk, "");
  EXPECT_EQ(before + after, 0);
  WriteText(tk, "ab");
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 2);  // once for the hook's own WriteChar, once for WriteText
  // Reading a cell runs the before hook as well, not only writing.
  ReadCell(tk);
  EXPECT_EQ(before, 2);
}

// In a mode that is not a text mode everything goes through the BIOS video services.
TEST_F(Screen, OtherModesGoThroughTheBios) {
  // Only the mode byte in the BIOS data area changes. The screen itself stays in text mode, so the
  // cell readers can still check what was drawn.
  m.mem().wb(0x449, 0x04);
  InitScreen(tk);
  EXPECT_FALSE(tk.TextModeActive);
  // The attribute is the default here, not one read from the bottom right cell.
  EXPECT_EQ(tk.TextAttr, 0x07);
  tk.CursorFollows = false;
  pc::Regs r;
  r.ah = 0x02;
  // Parks the BIOS cursor at column 10, row 10, away from everything drawn below, so that a cursor
  // left behind would show.
  r.dx = 0x0A0A;
  m.intr(0x10, r);
  GotoXY(tk, 3, 2);
  tk.TextAttr = 0x1E;
  WriteText(tk, "hi");
  EXPECT_EQ(row(2, 1, 2), "hi");
  EXPECT_EQ(attr(3, 1), 0x1E);
  GotoXY(tk, 3, 2);
  EXPECT_EQ(ReadCell(tk), 0x1E68);
  SetWindow(tk, 1, 4, 3, 5);
  tk.BlankChar = '#';
  ClearWindow(tk);
  EXPECT_EQ(row(0, 3, 4), "### ");
  EXPECT_EQ(row(0, 4, 4), "### ");
  tk.BlankChar = ' ';
  tk.TextAttr = 0x30;
  ClearWindow(tk);
  EXPECT_EQ(cell(1, 4), 0x3020);
  EXPECT_EQ(biosCursor(), std::make_pair(10, 10));  // put back after every BIOS access
}

}  // namespace
}  // namespace kavelo::testing
