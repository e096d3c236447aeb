/*
 * Checks boxes, lines and shadows by reading the screen cells back. The drawing calls count
 * columns and rows from 1, while row, ch and attr count from 0, so a box drawn at column 2 is
 * looked for at 1. Lines choose their characters by what the cells already hold, so the order of
 * drawing matters. Shadows change only the colours of cells.
 */
#include "editor/toolkit/frames.h"

#include <cstring>

#include "tests/editor/toolkit/toolkit_fixture.h"

namespace kavelo::testing {
namespace {

using Frames = ScreenTest;

TEST(JunctionTables, HaveFortyKeysAndFortyOneEntriesPerRow) {
  // strlen stops at the first zero byte, so these checks also fail if one slips into a table.
  EXPECT_EQ(std::strlen(JunctionKey), 40u);
  for (const char* row : JunctionTable) EXPECT_EQ(std::strlen(row), 41u);
}

TEST_F(Frames, DrawBoxDrawsEachStyle) {
  // Style 0 is all single, 1 has double sides, 2 has double top and bottom edges, and 3 is all
  // double. The bytes are line characters of code page 437.
  const char* expected[4][3] = {
      {"\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"},
      {"\xD6\xC4\xC4\xB7", "\xBA  \xBA", "\xD3\xC4\xC4\xBD"},
      {"\xD5\xCD\xCD\xB8", "\xB3  \xB3", "\xD4\xCD\xCD\xBE"},
      {"\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
  };
  tk.TextAttr = 0x1B;
  for (uint8_t style = 0; style < 4; ++style) {
    int y = style * 4;
    // The cursor is parked away from the boxes, so that the checks below show DrawBox putting it
    // back.
    GotoXY(tk, 40, 20);
    DrawBox(tk, 2, uint8_t(y + 1), 5, uint8_t(y + 3), style);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(row(1, y + r, 4), expected[style][r]) << "style " << int(style);
    EXPECT_EQ(attr(1, y), 0x1B);
    EXPECT_EQ(WhereX(tk), 40);
    EXPECT_EQ(WhereY(tk), 20);
  }
}

TEST_F(Frames, DrawBoxIsCutAtTheWindowsRightAndBottomEdges) {
  SetWindow(tk, 1, 1, 10, 5);
  // Of columns 7 to 14 and rows 3 to 9 only 7 to 10 and 3 to 5 fit. The cut sides stay open, with
  // no corner moved to the window's edge.
  DrawBox(tk, 7, 3, 14, 9, 0);
  EXPECT_EQ(row(6, 2, 4), "\xDA\xC4\xC4\xC4");
  EXPECT_EQ(ch(10, 2), ' ');
  EXPECT_EQ(ch(6, 4), '\xB3');
  EXPECT_EQ(ch(6, 5), ' ');
}

TEST_F(Frames, DrawBoxBeyondTheWindowDrawsNothingNotEvenTheHooks) {
  SetWindow(tk, 1, 1, 10, 5);
  int hooks = 0;
  tk.BeforeDrawHook = [&] { ++hooks; };
  // Each box starts one cell outside, the first to the right of the window and the second below
  // it.
  DrawBox(tk, 11, 1, 12, 2, 0);
  DrawBox(tk, 1, 6, 2, 7, 0);
  EXPECT_EQ(hooks, 0);
  EXPECT_EQ(row(0, 0, 10), std::string(10, ' '));
}

TEST_F(Frames, SingleFrameOfOneColumnDrawsNoSecondSide) {
  DrawBox(tk, 3, 1, 3, 3, 0);
  EXPECT_EQ(row(1, 0, 3), " \xDA ");
  EXPECT_EQ(ch(2, 1), '\xB3');
  EXPECT_EQ(ch(2, 2), '\xC0');
}

TEST_F(Frames, LinesJoinTheFramesTheyCross) {
  DrawBox(tk, 1, 1, 10, 5, 0);
  // Arguments are column, row, length and flags. The line runs from the top edge to the bottom
  // one, so its ends become tees pointing inwards.
  DrawLine(tk, 5, 1, 5, LineVertical);
  EXPECT_EQ(ch(4, 0), '\xC2');
  EXPECT_EQ(ch(4, 1), '\xB3');
  EXPECT_EQ(ch(4, 4), '\xC1');
  // This line meets both sides and the vertical line, giving a tee at each end and a cross at
  // column 5.
  DrawLine(tk, 1, 3, 10, 0);
  EXPECT_EQ(row(0, 2, 10), "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4");
}

TEST_F(Frames, SingleLineMeetingADoubleFrameTakesMixedCharacters) {
  DrawBox(tk, 1, 1, 6, 4, 3);
  DrawLine(tk, 1, 2, 6, 0);
  // These tees keep the double side and take a single arm.
  EXPECT_EQ(row(0, 1, 6), "\xC7\xC4\xC4\xC4\xC4\xB6");
  DrawLine(tk, 1, 3, 6, LineDouble);
  EXPECT_EQ(row(0, 2, 6), "\xCC\xCD\xCD\xCD\xCD\xB9");
}

TEST_F(Frames, UnjoinedFlagsIgnoreWhatTheCellsHold) {
  DrawBox(tk, 1, 1, 6, 4, 0);
  DrawLine(tk, 4, 1, 4, LineVertical);  // crosses row 2 at column 4
  DrawLine(tk, 1, 2, 6, LineEndsUnjoined);
  // The ends overwrite the frame's sides with plain line characters, while the crossing at column
  // 4 is still joined.
  EXPECT_EQ(row(0, 1, 6), "\xC4\xC4\xC4\xC5\xC4\xC4");
  // Drawing the box again brings back the sides that the unjoined ends replaced.
  DrawBox(tk, 1, 1, 6, 4, 0);
  DrawLine(tk, 4, 1, 4, LineVertical);
  DrawLine(tk, 1, 2, 6, LineMiddleUnjoined);
  EXPECT_EQ(row(0, 1, 6), "\xC3\xC4\xC4\xC4\xC4\xB4");
}

TEST_F(Frames, LineEndsAtTheWindowEdge) {
  SetWindow(tk, 1, 1, 5, 5);
  // Only three of the eight cells fit from column 3 on; the vertical line below keeps two of its
  // three.
  DrawLine(tk, 3, 2, 8, 0);
  EXPECT_EQ(row(2, 1, 4), "\xC4\xC4\xC4 ");
  DrawLine(tk, 1, 4, 3, LineVertical);
  EXPECT_EQ(ch(0, 3), '\xB3');
  EXPECT_EQ(ch(0, 4), '\xB3');
  EXPECT_EQ(ch(0, 5), ' ');
}

TEST_F(Frames, ShadowDarkensCellsBesideAndBelowKeepingTheirCharacters) {
  fillRow(4, "abcdefghij");
  tk.TextAttr = 0x1F;
  DrawShadow(tk, 2, 2, 6, 4, 0);
  // The shadow lies one cell right of and one below the box: column 7 in rows 3 to 5, then row 5
  // from column 3. The cell beside the top row keeps its colour.
  for (int y = 2; y <= 4; ++y) EXPECT_EQ(attr(6, y), 0x08) << y;
  EXPECT_EQ(attr(6, 1), 0x07);
  EXPECT_EQ(attr(7, 2), 0x07);
  EXPECT_EQ(row(0, 4, 8), "abcdefgh");
  for (int x = 2; x <= 6; ++x) EXPECT_EQ(attr(x, 4), 0x08) << x;
  EXPECT_EQ(attr(1, 4), 0x07);
  EXPECT_EQ(tk.TextAttr, 0x1F);
}

TEST_F(Frames, DoubleShadowAtTheRightEdgeDrawsOnlyTheBottomRow) {
  SetWindow(tk, 1, 1, 20, 10);
  // A double shadow is two columns wide and starts two to the right. Here columns 21 and 22 fall
  // outside, leaving row 7 from column 7 to 20.
  DrawShadow(tk, 5, 2, 20, 6, 1);
  EXPECT_EQ(attr(20, 3), 0x07);  // outside the window
  EXPECT_EQ(attr(5, 6), 0x07);
  for (int x = 6; x <= 19; ++x) EXPECT_EQ(attr(x, 6), 0x08) << x;
  DrawShadow(tk, 2, 2, 6, 10, 1);  // bottom row outside: only the two columns
  EXPECT_EQ(attr(6, 9), 0x08);
  EXPECT_EQ(attr(7, 9), 0x08);
  EXPECT_EQ(attr(8, 9), 0x07);
}

}  // namespace
}  // namespace kavelo::testing
