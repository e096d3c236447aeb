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

// On every screen and in both themes the whole title stands on its row and the texts and
// buttons stay inside the box: on 40 columns the margins shrink until the title fits (and OK
// sits at column 9 of the 34-column window); on 80 and 132 columns nothing changes.
TEST_F(Prompts, LayoutOnEveryScreenWidthAndTheme) {
  StandardSystem();
  struct Case {
    int columns;
    const char* tail;
    int boxLeft, boxRight;  // the cleared box, frame one column inside it
    int ok, cancel;         // the buttons' first columns
  };
  const Case cases[] = {
      {40, "", 1, 38, 11, 26},      {40, "/ZEL", 1, 38, 11, 26}, {80, "", 6, 73, 46, 61},
      {80, "/ZEL", 10, 69, 42, 57}, {132, "", 6, 125, 98, 113},  {132, "/ZEL", 10, 121, 94, 109},
  };
  for (const Case& c : cases) {
    Run("w{Tab}{Tab}", c.tail, pc::BiosConfig{.columns = c.columns});
    const std::string at = std::to_string(c.columns) + " " + c.tail;
    const Shot& field = Before(1);  // the field has the focus
    EXPECT_EQ(field.Attr(c.boxLeft, 8), 0x70) << at;
    EXPECT_EQ(field.Attr(c.boxRight, 16), 0x70) << at;
    EXPECT_EQ(field.Char(c.boxLeft + 1, 8), 0xDA) << at;
    EXPECT_EQ(field.Char(c.boxRight - 1, 16), 0xD9) << at;
    EXPECT_EQ(field.Attr(c.boxRight + 2, 9), 0x08) << at;  // the shadow
    EXPECT_EQ(field.Text(10, c.boxLeft + 2, c.boxLeft + 35), " Save package list customizations:") << at;
    EXPECT_EQ(field.Text(11, c.boxLeft + 2, c.boxRight - 2), std::string(c.boxRight - c.boxLeft - 3, ' ')) << at;
    EXPECT_EQ(field.Text(12, c.boxLeft + 2, c.boxLeft + 17), " C:\\PACKAGES.LST") << at;
    EXPECT_EQ(field.Text(14, c.boxLeft + 2, c.boxLeft + 32), " [ ] Include package removals. ") << at;
    EXPECT_EQ(field.Text(16, c.ok, c.ok + 9), "    OK    ") << at;
    EXPECT_EQ(field.Text(16, c.ok + 10, c.cancel - 1), std::string(5, '\xC4')) << at;
    EXPECT_EQ(field.Text(16, c.cancel, c.cancel + 9), "  Cancel  ") << at;
    EXPECT_EQ(field.Char(c.boxRight - 1, 15), 0xB3) << at;  // the frame's right edge, untouched
    // OK with the focus: its colour on its own ten cells of the bottom edge only.
    for (int row = 8; row <= 16; ++row)
      for (int col = c.boxLeft; col <= c.boxRight; ++col) {
        const bool onOk = row == 16 && col >= c.ok && col < c.ok + 10;
        EXPECT_EQ(last.Attr(col, row) == 0x1F, onOk) << at << " column " << col << " row " << row;
      }
  }
}

// A save that DOS refuses (the install media is read-only) and a load of a file that is there
// but will not open say so on the check box's row until the next key, which does nothing else;
// the main window then comes back unchanged.
TEST_F(Prompts, FailuresAreToldInTheWindow) {
  StandardSystem();
  readOnlyDrives = {'D'};
  Put("C/LOCKED.LST", "+ util\\xcopy\r\n");
  dosFault = FailOpenForReading("C:\\LOCKED.LST", 5);
  struct Case {
    int columns;
    std::string keys;  // the last key is the one that goes on after the message
    const char* message;
    char xcopy;  // XCOPY's mark at the end
  };
  const std::string toXcopy = "{Down}{Down}{Tab}{Down}{Down}{Down}";
  const std::string locked = "r{Home}{Right}{Right}{Right}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}LOCKED";
  const Case cases[] = {
      {80, toXcopy + " w{Home}{Del}D{Tab}{Tab}{Enter}x", " Save failed: access denied.", 'X'},
      {40, toXcopy + " w{Home}{Del}D{Tab}{Tab}{Enter}x", " Save failed: access denied.", 'X'},
      {80, toXcopy + locked + "{Tab} {Tab}{Enter}{Down}", " Load failed: access denied.", ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.keys, "", pc::BiosConfig{.columns = c.columns}), kWaiting) << c.keys;
    const Shot& s = Before(pc::parseKeyNotation(c.keys).keys.size() - 1);
    const int left = c.columns == 80 ? 8 : 3;
    const std::string message = c.message;
    EXPECT_EQ(s.Text(14, left, left + int(message.size()) - 1), message) << c.keys;
    EXPECT_EQ(s.Attr(left, 14), 0x74) << c.keys;
    EXPECT_FALSE(last.Has("package list customizations")) << c.keys;
    if (c.columns == 80) {
      EXPECT_EQ(last.PackageMark(3), c.xcopy) << c.keys;  // the last key went to the message
    }
  }
  EXPECT_FALSE(Exists("D/PACKAGES.LST"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "D"), fs::directory_iterator()), 2);
  // A file that is not there is no failure: the prompt closes and nothing changes.
  EXPECT_EQ(Run("r{Tab}{Tab}{Enter}{Down}"), kWaiting);
  EXPECT_FALSE(Before(4).Has("package list customizations"));
  EXPECT_FALSE(Before(4).Has("failed"));
  EXPECT_EQ(last.Text(4, 3, 18), " [X] Base System");  // the key after it moved the group
}

// Ctrl-C closes neither prompt (the field takes it as no key of its own, a button gives the
// focus back to the field), and nothing ends the program with 200.
TEST_F(Prompts, CtrlCLeavesThePromptOpen) {
  StandardSystem();
  for (const char* open : {"w", "r"}) {
    EXPECT_EQ(Run(std::string(open) + "{C-C}{Tab}{Tab}{C-C}"), kWaiting) << open;
    for (size_t shot : {2u, 4u}) {
      EXPECT_TRUE(Before(shot).Has("package list customizations:")) << open << shot;
      EXPECT_EQ(Before(shot).Text(12, 8, 24), " C:\\PACKAGES.LST ") << open << shot;
    }
    EXPECT_EQ(last.Attr(8, 12), 0x1F) << open;  // back in the field
    EXPECT_EQ(last.Attr(50, 16), 0x70) << open;
  }
}

}  // namespace
}  // namespace kavelo::testing
