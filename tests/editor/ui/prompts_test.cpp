#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

using Prompts = EditorRig;

// The dialog on 80 x 25 in the built-in theme: cleared box columns 6-73 and rows 8-16, its frame
// one column in, the double shadow, the inner window from column 8, row 10, the buttons on the
// bottom edge.
TEST_F(Prompts, LayoutOfTheSavePrompt) {
  StandardSystem();
  Run("w");
  const Shot& s = last;
  EXPECT_EQ(s.Attr(6, 8), 0x70);
  EXPECT_EQ(s.Attr(73, 16), 0x70);
  EXPECT_EQ(s.Char(7, 8), 0xDA);
  EXPECT_EQ(s.Char(72, 16), 0xD9);
  EXPECT_EQ(s.Attr(74, 9), 0x08);
  EXPECT_EQ(s.Attr(75, 17), 0x08);
  EXPECT_EQ(s.Attr(8, 17), 0x08);
  EXPECT_NE(s.Attr(76, 9), 0x08);
  EXPECT_EQ(s.Text(10, 8, 42), " Save package list customizations: ");
  EXPECT_EQ(s.Text(12, 8, 24), " C:\\PACKAGES.LST ");
  EXPECT_EQ(s.Attr(8, 12), 0x1F);  // the field being edited, across the whole row
  EXPECT_EQ(s.Attr(71, 12), 0x1F);
  EXPECT_EQ(s.Text(14, 8, 38), " [ ] Include package removals. ");
  EXPECT_EQ(s.Text(16, 46, 70), "    OK    \xC4\xC4\xC4\xC4\xC4  Cancel  ");
  Run("r");
  EXPECT_EQ(last.Text(10, 8, 42), " Load package list customizations: ");
}

// Tab and Shift-Tab go round the field, the check box, OK and Cancel; Space flips the check
// box; a letter on a button goes back to the field without being typed; Enter in the field
// stays there; ESC closes.
TEST_F(Prompts, FocusAndKeys) {
  StandardSystem();
  Run("w{Tab} {Tab}{Tab}{Tab}{S-Tab}x{Enter}{Esc}");  // keys 0 to 9
  struct Case {
    size_t shot;
    int col, row;  // the cell that shows the focus
    const char* box;
  };
  const Case cases[] = {
      {1, 8, 12, "[ ]"}, {2, 9, 14, "[ ]"},  {3, 9, 14, "[X]"}, {4, 50, 16, "[X]"}, {5, 65, 16, "[X]"},
      {6, 8, 12, "[X]"}, {7, 65, 16, "[X]"}, {8, 8, 12, "[X]"}, {9, 8, 12, "[X]"},
  };
  for (const Case& c : cases) {
    const Shot& s = Before(c.shot);
    EXPECT_EQ(s.Attr(c.col, c.row), 0x1F) << c.shot;
    EXPECT_EQ(s.Text(14, 9, 11), c.box) << c.shot;
    for (auto [col, row] : {std::pair{9, 14}, {50, 16}, {65, 16}}) {
      if (col != c.col) {
        EXPECT_EQ(s.Attr(col, row), 0x70) << c.shot << " " << col;
      }
    }
  }
  EXPECT_EQ(Before(9).Text(12, 8, 25), " C:\\PACKAGES.LST  ");  // no x typed
  EXPECT_TRUE(Before(9).Has("Save package list customizations:"));
  EXPECT_FALSE(last.Has("Save package list customizations:"));
  EXPECT_TRUE(last.Has("Installed!"));
}

// The file name and the check box keep their values from one prompt to the next; ESC in the
// field brings back the name as the prompt opened with it.
TEST_F(Prompts, ValuesStayFromPromptToPrompt) {
  StandardSystem();
  Run("wX{Tab} {Tab}{Tab}{Enter}r");
  EXPECT_EQ(last.Text(12, 8, 25), " C:\\PACKAGES.LSTX ");
  EXPECT_EQ(last.Text(14, 9, 11), "[X]");
  Run("wY{Esc}w");
  EXPECT_EQ(last.Text(12, 8, 24), " C:\\PACKAGES.LST ");
  // No prompt in the list-editing modes.
  Run("wr", "/LISTS");
  EXPECT_FALSE(last.Has("package list customizations"));
}

// OK writes or reads the named file; Enter in the field and Cancel do neither.
TEST_F(Prompts, OkWritesAndReadsTheFile) {
  StandardSystem();
  const std::string xcopy = "{Down}{Down}{Tab}{Down}{Down}{Down} ";  // XCOPY added
  Run(xcopy + "w{Enter}{Tab}{Tab}{Tab}{Enter}");
  EXPECT_FALSE(Exists("C/PACKAGES.LST"));
  Run(xcopy + "w{Enter}{Tab}{Tab}{Enter}");
  EXPECT_EQ(Read("C/PACKAGES.LST"),
            "; KAVELO Package List Customization File\r\n\r\n; Package Additions\r\n\r\n+ util\\xcopy\r\n");
  Put("C/SAVED.LST", "+ util\\xcopy\r\n- util\\edit\r\n");
  Run("{Down}{Down}{Tab}r{Home}{Right}{Right}{Right}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}SAVED{Tab} {Tab}{Enter}");
  EXPECT_EQ(Before(4).Text(12, 8, 24), " C:\\PACKAGES.LST ");
  EXPECT_EQ(Before(21).Text(12, 8, 21), " C:\\SAVED.LST ");
  std::string marks;
  for (int i = 0; i < 4; ++i) marks += last.PackageMark(i);
  EXPECT_EQ(marks, " XXX");  // the removal too: the check box was set
}

}  // namespace
}  // namespace kavelo::testing
