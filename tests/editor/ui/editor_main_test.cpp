#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

using EditorMainRun = EditorRig;

bool BlankGrey(const Shot& s) {
  for (int y = 1; y <= s.s.rows; ++y)
    for (int x = 1; x <= s.s.columns; ++x)
      if (s.Char(x, y) != ' ' || s.Attr(x, y) != 0x07) return false;
  return true;
}

// ESC and Cancel end with 1, Ctrl-C with 200, OK with 0 once its work is done. Every end but
// the installer's leaves a blank light grey screen; the installer takes over the screen as it is.
TEST_F(EditorMainRun, ExitsByKeyAndRunMode) {
  StandardSystem();
  struct Case {
    const char *tail, *keys;
    int code;
  };
  const Case cases[] = {
      {"", "{Esc}", 1},
      {"", "{Tab}{Tab}{Tab}{Tab} ", 1},
      {"", "{Left}{Enter}", 1},                    // Left from the groups is Cancel
      {"", "{Tab}{Tab}{Tab}{Tab}{Tab} {Esc}", 1},  // Tab from Cancel is the groups: a toggle
      {"", "{C-C}", 200},
      {"", "h{Esc}{C-C}", 200},
      {"", "{Tab}{Tab}{Tab}{Enter}", 0},
      {"", "{S-Tab}{S-Tab}{C-Enter}", 0},
      {"/LISTS", "{Esc}", 1},
      {"/LISTS", "{Tab}{Tab}{Tab} ", 0},
      {"/CONFIG", "{C-C}", 200},
      {"/CONFIG", "{Right}{Right}{Right} ", 0},
      {"/ZEL", "{Esc}", 1},
      {"/ZEL", "{S-Tab} ", 1},
      {"/ZEL", "{S-Tab}{S-Tab} ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.keys, c.tail), c.code) << c.tail << " " << c.keys;
    if (std::string(c.tail) == "/ZEL") {
      EXPECT_TRUE(last.Has("Cancel") && !BlankGrey(last)) << c.keys;
    } else {
      EXPECT_TRUE(BlankGrey(last)) << c.tail << " " << c.keys;
    }
  }
  Run("{Tab}{Tab}{Tab}{Tab}{Tab} {Esc}");
  EXPECT_EQ(Before(6).GroupMark(0), ' ');
}

// With no group at all the focus stays on Cancel; the moves and toggles find nothing to do,
// the status line shows the media directory alone.
TEST_F(EditorMainRun, EmptyCatalogue) {
  Put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
  fs::create_directories(root / "C/TEMP");
  fs::create_directories(root / "D/NOTHING");
  environment.back() = "FMEDIA=D:\\NOTHING";
  Run("{Tab}{Down}{S-Tab}");
  for (size_t i = 0; i <= 3; ++i) {
    EXPECT_EQ(Before(i).Attr(68, 24), 0x71) << i;  // Cancel
    EXPECT_EQ(Before(i).Attr(53, 24), 0x1F) << i;
  }
  EXPECT_EQ(last.Row(25), " 204800/204800 D:\\NOTHING");
  EXPECT_EQ(Run("{Tab} "), 1);
  EXPECT_EQ(Run("{Tab}{Tab}{Enter}"), 1);
}

// /UPDATE marks the older installed packages for update before the main window opens.
TEST_F(EditorMainRun, StartUpUpdateSelection) {
  StandardSystem();
  Run("{Down}{Down}{Tab}", "/UPDATE");
  std::string marks;
  for (int i = 0; i < 4; ++i) marks += last.PackageMark(i);
  EXPECT_EQ(marks, "UXX ");
  Run("{Down}{Down}{Tab}", "/UPDATE /ZEL");  // /ZEL turns the selection off again
  EXPECT_EQ(last.PackageMark(0), ' ');
}

// OK in Manager mode on the demo machine: the package manager really installs and removes, and
// the next start shows what it did.
TEST_F(EditorMainRun, OkRunsThePackageManagerOnTheDemoMachine) {
  DemoMachine();
  // GAMES: TETRIS marked; UTIL: FIND unmarked; OK.
  EXPECT_EQ(Run("{Down}{Down}{Down}{Tab}{Down} {S-Tab}{Down}{Down}{Tab} {Tab}{Tab} "), 0);
  EXPECT_EQ(last.Row(1), "install d:\\packages\\games\\tetris.zip");  // in catalogue order
  EXPECT_EQ(last.Attr(80, 1), 0x1F);
  EXPECT_EQ(last.Row(2), "remove FIND");
  EXPECT_EQ(last.Attr(80, 2), 0x4F);
  EXPECT_TRUE(Exists("C/ORDANE/PACKAGES/TETRIS.LST"));
  EXPECT_TRUE(Exists("C/ORDANE/BIN/TETRIS.EXE"));
  EXPECT_FALSE(Exists("C/ORDANE/PACKAGES/FIND.LST"));
  EXPECT_FALSE(Exists("C/TEMP/VOLKIT.BAT"));
  EXPECT_NE(console.find("TETRIS installed"), std::string::npos) << console;
  Run("{Down}{Down}{Down}{Tab}{Down}");
  EXPECT_EQ(last.PackageMark(1), 'X');
  EXPECT_EQ(last.GroupMark(3), '+');
}

}  // namespace
}  // namespace kavelo::testing
