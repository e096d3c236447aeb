#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

using TextViews = EditorRig;

std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "{Down}";
  return keys;
}

// The help scrolls inside the frame until its last line is on the bottom row; Down after that
// and Up at the top change nothing; any other key closes it.
TEST_F(TextViews, HelpViewScrollsAndCloses) {
  StandardSystem();
  for (const char* key : {"h", "H", "{F1}"}) {
    Run(std::string(key) + "{Up}");
    EXPECT_EQ(last.Row(4), " \xB3KAVELO provides an easy-to-use text user interface to the VOLKIT package    \xB3")
        << key;
    EXPECT_EQ(last.Row(3), " \xB3" + std::string(76, ' ') + "\xB3") << key;
    EXPECT_EQ(last.Attr(3, 4), 0x1F);
  }
  // 34 lines in 21 rows: 13 steps down.
  Run("h" + Downs(16));
  EXPECT_TRUE(pc::screenText(Before(14).s) == pc::screenText(last.s));
  EXPECT_FALSE(pc::screenText(Before(13).s) == pc::screenText(last.s));
  EXPECT_EQ(last.Text(21, 3, 61), "    r,R              Read a package list customization file");
  EXPECT_EQ(last.Text(22, 3, 40), "                     changes.         ");
  // Ctrl-C too closes the help and the pending view: it does not end the program (with 200).
  for (const char* view : {"h", "v"})
    for (const char* close : {"{Esc}", "{Left}", "x", " ", "{Tab}", "{C-C}"}) {
      EXPECT_EQ(Run(view + std::string(close) + "{Down}"), kWaiting) << view << close;
      EXPECT_EQ(Before(2).Text(3, 3, 18), " [X] Installed! ") << view << close;
      EXPECT_EQ(last.Text(4, 3, 18), " [X] Base System") << view << close;  // the key after closing moved the group
    }
}

TEST_F(TextViews, InstallerHelpHasNoUsageAndNoUpdateKeys) {
  StandardSystem();
  Run("h" + Downs(30), "/ZEL");
  bool usage = false, update = false, pending = false;
  for (const Shot& s : shots) {
    usage |= s.Has("usage:");
    update |= s.Has("updatable");
    pending |= s.Has("View pending changes.");
  }
  EXPECT_FALSE(usage);
  EXPECT_FALSE(update);
  EXPECT_TRUE(pending);
}

// The pending view lists actions, not packages, in the theme's install and remove colours.
TEST_F(TextViews, PendingChangesView) {
  StandardSystem();
  struct Case {
    const char* keys;
    std::vector<std::string> lines;  // from row 3, column 3, without trailing blanks
    std::vector<uint8_t> attrs;      // of those rows
  };
  const Case cases[] = {
      {"v", {"Pending package changes:", "", "No changes.", ""}, {0x1F, 0x1F, 0x1F, 0x1F}},
      {"{Down}{Down}{Tab} v",  // EDIT for update: remove, then install
       {"Pending package changes:", "", " remove EDIT", " install d:\\packages\\util\\edit.zip", "", "2 changes.", ""},
       {0x1F, 0x1F, 0x4E, 0x1A, 0x1F, 0x1F, 0x1F}},
      {"{Down}{Down}{Tab}{Down}{Down}{Down} v",
       {"Pending package changes:", "", " install d:\\packages\\util\\xcopy.zip", "", "1 change.", ""},
       {0x1F, 0x1F, 0x1A, 0x1F, 0x1F, 0x1F}},
      {"{Down}{Down}{Tab}{Down}{Down} v",
       {"Pending package changes:", "", " remove MORE", "", "1 change.", ""},
       {0x1F, 0x1F, 0x4E, 0x1F, 0x1F, 0x1F}},
      {"{Down}{Down}{Tab}{Down}{Down}  v", {"Pending package changes:", "", "No changes.", ""}, {}},  // back to X
      {"{Down}{Down}{Tab}   v", {"Pending package changes:", "", "No changes.", ""}, {}},             // X, U, blank, X
  };
  for (const Case& c : cases) {
    Run(c.keys);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string row = last.Text(3 + int(i), 3, 78);
      EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.lines[i]) << c.keys << " row " << i;
      if (i < c.attrs.size()) {
        EXPECT_EQ(last.Attr(78, 3 + int(i)), c.attrs[i]) << c.keys << " row " << i;
      }
    }
    EXPECT_EQ(last.Text(3 + int(c.lines.size()), 3, 78), std::string(76, ' ')) << c.keys;
  }
  // In Installer mode OK runs nothing: the view shows the changes alone, not the packages that
  // the installer's list preselects (XCOPY, not installed here).
  Put("C/QZPLFULL.LST", "; Ordane Installer Package List File\r\n\r\n; BASE Packages\r\n\r\nutil\\xcopy\r\n");
  Run("v", "/ZEL");
  EXPECT_TRUE(last.Has("No changes."));
  fs::remove(root / "C/QZPLFULL.LST");
  Run("{Down}{Tab}{Down}{Down}{Down} v", "/ZEL");
  EXPECT_TRUE(last.Has(" install d:\\packages\\util\\xcopy.zip"));
  // Any key but Up and Down closes the view and does nothing else; v is no key in Lists mode.
  Run("v{Enter}");
  EXPECT_EQ(last.GroupMark(0), 'X');
  EXPECT_TRUE(last.Has("Installed!"));
  Run("{Tab}v", "/LISTS");
  EXPECT_FALSE(last.Has("Pending package changes"));
}

// Clearing puts every package back where the start-up left it, the start-up update selection
// included, and the groups' marks with them.
TEST_F(TextViews, ClearChanges) {
  StandardSystem();
  Run("{Down}{Down}{Tab}  {Down} {Down}{Down} c");
  EXPECT_EQ(Before(9).GroupMark(2), '+');
  std::string marks;
  for (int i = 0; i < 4; ++i) marks += last.PackageMark(i);
  EXPECT_EQ(marks, "XXX ");
  EXPECT_EQ(last.GroupMark(2), '+');

  Run("{Down}{Down}{Tab}{Down}{Down}{Down} c", "/UPDATE");
  EXPECT_EQ(Before(3).PackageMark(0), 'U');  // from the start-up
  EXPECT_EQ(Before(7).PackageMark(3), 'X');
  EXPECT_EQ(last.PackageMark(0), 'U');
  EXPECT_EQ(last.PackageMark(3), ' ');
  // What clearing keeps, OK still runs, and the pending view shows it.
  Run("{Down}{Down}{Tab}{Down}{Down}{Down} cv", "/UPDATE");
  EXPECT_EQ(last.Text(5, 3, 16), " remove EDIT  ");
  EXPECT_EQ(last.Text(6, 3, 37), " install d:\\packages\\util\\edit.zip ");
  EXPECT_TRUE(last.Has("2 changes."));
}

}  // namespace
}  // namespace kavelo::testing
