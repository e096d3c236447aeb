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

// Outside Manager mode there is nothing to update: /UPDATE leaves the marks as the lists gave
// them, and OK writes the same lists as without it. (EDIT's installed version is older than the
// media's and FIND's newer: an update selection would move EDIT into the ALL list and FIND
// into the BASE list, or drop EDIT from the installer's selection as U.)
TEST_F(EditorMainRun, StartUpUpdateSelectionOnlyInManagerMode) {
  StandardSystem();
  const std::string lists = "; Ordane Installer Package List File\r\n\r\n; BASE Packages\r\n\r\nutil\\edit\r\n";
  const std::string full = lists + "\r\n; ALL Packages\r\n\r\nutil\\find\r\n";
  Put("C/ZEL/SETTINGS/PKG_BASE.LST", lists);
  Put("C/ZEL/SETTINGS/PKG_FULL.LST", full);
  Put("C/ZEL/SETTINGS/PKG_XTRA.LST", full);
  Put("C/VARNOK/SETUP/QZPLBASE.LST", lists);
  Put("C/VARNOK/SETUP/QZPLFULL.LST", full);
  Put("C/QZPLFULL.LST", full);
  struct Case {
    const char* mode;
    const char* written;  // a file OK writes
    const char* marks;    // EDIT, FIND, MORE, XCOPY
  };
  const Case cases[] = {
      {"/LISTS", "C/PKG_FULL.LST", "BA  "},
      {"/CONFIG", "C/VARNOK/SETUP/QZPLFULL.LST", "BA  "},
      {"/ZEL", "C/TEMP/KAVELO.LST", "XX  "},
  };
  for (const Case& c : cases) {
    std::string written[2], marks[2];
    for (int update = 0; update < 2; ++update) {
      const std::string tail = std::string(c.mode) + (update ? " /UPDATE" : "");
      EXPECT_EQ(Run("{Down}{Down}{Tab}{Down}{Down}{Down}{Up}{Up}{Up}{Tab}{Tab}{Enter}", tail), 0) << tail;
      const Shot& s = Before(7);  // the package panel of UTIL
      for (int i = 0; i < 4; ++i) marks[update] += s.PackageMark(i);
      written[update] = Read(c.written);
    }
    EXPECT_EQ(marks[0], c.marks) << c.mode;
    EXPECT_EQ(marks[1], c.marks) << c.mode;
    EXPECT_EQ(written[1], written[0]) << c.mode;
  }
  // In Manager mode it still marks EDIT for update.
  Run("{Down}{Down}{Tab}", "/UPDATE");
  EXPECT_EQ(last.PackageMark(0), 'U');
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
