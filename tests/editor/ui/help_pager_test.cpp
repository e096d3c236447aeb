/*
 * Feeds texts to the pager and reads the result back from the screen memory of a simulated PC. A
 * test sets a small window, calls PagedLine or HelpItem, and then compares the window's rows and
 * the counters in k.pager. Those counters carry over from one call to the next, so a test that
 * starts again in the same window calls ResetPager first.
 */
#include "editor/ui/pager.h"

#include <gtest/gtest.h>

#include "editor/kavelo.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/help.h"
#include "platform/bios/bios.h"

namespace kavelo::testing {
namespace {

struct NoProgram : pc::Program {
  int main(pc::Machine&, pc::Regs&) override { return 0; }
};

// The pager in a window of the screen, as the scrolling view uses it.
class PagerView : public ::testing::Test {
 protected:
  PagerView() : bios(m), k(m, program) {
    InitScreen(k.tk);
    window(10, 3);
  }
  // A window of w columns and h rows at column 5, row 2 of the screen.
  void window(uint8_t w, uint8_t h) { SetWindow(k.tk, 5, 2, uint8_t(4 + w), uint8_t(1 + h)); }
  // Window row y (1-based), the whole window width, trailing blanks removed.
  std::string row(int y) const {
    auto s = pc::readTextScreen(m.mem());
    std::string text;
    // WindowMin counts from 0 as cell does, so window row 1 is WindowMin.y itself. The cast drops
    // the attribute in the high byte.
    for (int x = k.tk.WindowMin.x; x <= k.tk.WindowMax.x; ++x) text += char(s.cell(x, k.tk.WindowMin.y + y - 1));
    // On a blank row nothing is found, and npos + 1 wraps to 0, which gives an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Members are built in this order, and k needs both m and program to exist first.
  pc::Machine m;
  pc::Bios bios;
  NoProgram program;
  Kavelo k;
};

TEST_F(PagerView, ResetPagerClearsAllFourFields) {
  k.pager = {3, 4, true, true};
  ResetPager(k);
  EXPECT_EQ(k.pager.PagerOffset, 0);
  EXPECT_EQ(k.pager.PagerLine, 0);
  EXPECT_FALSE(k.pager.PagerMore);
  EXPECT_FALSE(k.pager.PagerPaged);
}

TEST_F(PagerView, BreaksLongTextsIntoPiecesOfWidthMinusOne) {
  struct Case {
    const char* text;
    std::vector<std::string> rows;
  };
  // In a window of 10 columns a piece has at most 9 characters: 23 letters without a blank become
  // 9, 9 and 5. In the second text the ninth character is the first c of "cccc", so the break goes
  // back to the blank before it.
  const Case cases[] = {
      {"abcdefghijklmnopqrstuvw", {"abcdefghi", "jklmnopqr", "stuvw"}},
      {"aaa bbb cccc dd", {"aaa bbb", "cccc dd"}},
      {" abcdefghijkl", {" abcdefgh", "ijkl"}},  // a blank at position 1 is no break
      {"abcdefghi", {"abcdefghi"}},
  };
  for (const Case& c : cases) {
    ResetPager(k);
    ClearWindow(k.tk);
    PagedLine(k, c.text);
    EXPECT_EQ(k.pager.PagerLine, int(c.rows.size())) << c.text;
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(int(i) + 1), c.rows[i]) << c.text;
  }
}

TEST_F(PagerView, EmptyTextPlacesOneEmptyLineClearingTheRow) {
  GotoXY(k.tk, 1, 1);
  WriteText(k.tk, "xxxxxxxxxx");
  PagedLine(k, "");
  EXPECT_EQ(k.pager.PagerLine, 1);
  EXPECT_EQ(row(1), "");
}

TEST_F(PagerView, ScrollingViewShowsOnlyTheLinesFromTheOffsetThatFit) {
  // "zero" and "one" are counted but not shown, the next three fill the window, and "five" finds
  // no room and sets PagerMore.
  k.pager.PagerOffset = 2;
  const char* texts[] = {"zero", "one", "two", "three", "four", "five"};
  std::vector<bool> more;
  for (const char* t : texts) {
    PagedLine(k, t);
    more.push_back(k.pager.PagerMore);
  }
  EXPECT_EQ(row(1), "two");
  EXPECT_EQ(row(2), "three");
  EXPECT_EQ(row(3), "four");
  EXPECT_EQ(more, (std::vector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(k.pager.PagerLine, 6);
}

TEST_F(PagerView, HelpItemIndentsContinuationLinesToTheTextColumn) {
  window(40, 5);
  // The text starts after 21 columns, which leaves 18 of the usable 39. "packages in group." is
  // exactly 18 long and still fits on one row.
  HelpItem(k, "u", "Toggle the status of all updatable packages in group.");
  EXPECT_EQ(row(1), "    u                Toggle the status");
  EXPECT_EQ(row(2), "                     of all updatable");
  EXPECT_EQ(row(3), "                     packages in group.");
  // An empty item places no line, unlike an empty text given to PagedLine.
  HelpItem(k, "x", "");
  EXPECT_EQ(k.pager.PagerLine, 3);
}

TEST_F(PagerView, WindowsTooNarrowForTheTextColumnsStillEnd) {
  // Width minus one would be 0 here, yet each piece must take at least one character or the loop
  // could not end.
  window(1, 5);
  PagedLine(k, "abc");
  EXPECT_EQ(k.pager.PagerLine, 3);
  window(15, 20);
  ResetPager(k);
  HelpItem(k, "k", "a b c");
  EXPECT_GT(k.pager.PagerLine, 0);
}

}  // namespace
}  // namespace kavelo::testing
