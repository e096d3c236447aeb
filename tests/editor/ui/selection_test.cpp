#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

using Selection = EditorRig;

// Package rows of UTIL: EDIT (1.2 installed, 1.3 on the media), FIND (2.0, 1.9), MORE (1.0 both),
// XCOPY (not installed); of BASE: COMMAND, KERNEL, ROVANT (locked in Manager mode).
TEST_F(Selection, PackageCyclesByRunMode) {
  StandardSystem();
  Put("C/QZPLFULL.LST", "util\\edit\r\nutil\\find\r\nutil\\more\r\n");
  struct Case {
    const char *tail, *lead, *key;
    int row;
    const char* marks;
  };
  const Case cases[] = {
      {"", "{Down}{Down}{Tab}", " ", 0, "XU XU"},             // older installed: update
      {"", "{Down}{Down}{Tab}{Down}", " ", 1, "XR XR"},       // newer installed: replace
      {"", "{Down}{Down}{Tab}{Down}{Down}", " ", 2, "X X "},  // equal versions
      {"", "{Down}{Down}{Tab}{Down}{Down}{Down}", " ", 3, " X "},
      {"", "{Down}{Tab}{Down}{Down}", " ", 2, "XX"},  // ROVANT is locked
      {"", "{Down}{Down}{Tab}", "{Enter}", 0, "XU X"},
      {"", "{Down}{Down}{Tab}", "{C-Enter}", 0, "XU X"},
      {"", "{Down}{Down}{Tab}{Tab}", " ", 0, "XU X"},  // from the description panel
      {"/ZEL", "{Down}{Tab}", " ", 0, "X X "},         // no installed group here
      {"/ZEL", "{Down}{Tab}{Down}", " ", 1, "X X "},
      {"/LISTS", "{Tab}{Down}{Down}", " ", 2, " BAe B"},  // ROVANT cycles like any other
      {"/CONFIG", "{Down}{Tab}", " ", 0, "A BA "},        // listed in the ALL list
  };
  for (const Case& c : cases) {
    const int n = int(std::string(c.marks).size()) - 1;
    std::string marks = MarksAfterEach(c.lead, c.key, n, c.tail, [&](const Shot& s) { return s.PackageMark(c.row); });
    EXPECT_EQ(marks, c.marks) << c.tail << " " << c.lead << " " << c.key;
  }
}

TEST_F(Selection, GroupCyclesAndLockedPackages) {
  StandardSystem();
  struct Case {
    const char *tail, *lead;
    int row;
    const char *groupMarks, *finalPackages;
  };
  const Case cases[] = {
      // BASE in Manager mode: ROVANT stays X, so X turns to "+", and then all to X.
      {"", "{Down}", 1, "X+X+", "  X"},
      {"", "{Down}{Down}", 2, "+X X", "XXXX"},  // UTIL: mixed becomes X
      {"/ZEL", "", 0, " X X", "XXX"},
      {"/LISTS", "{Down}", 1, " BAe ", "    "},
      {"/CONFIG", "{Down}", 1, " BA B", "BBBB"},
  };
  for (const Case& c : cases) {
    const int n = int(std::string(c.groupMarks).size()) - 1;
    std::string marks = MarksAfterEach(c.lead, " ", n, c.tail, [&](const Shot& s) { return s.GroupMark(c.row); });
    EXPECT_EQ(marks, c.groupMarks) << c.tail << " " << c.lead;
    std::string packages;
    for (size_t i = 0; i < std::string(c.finalPackages).size(); ++i) packages += last.PackageMark(int(i));
    EXPECT_EQ(packages, c.finalPackages) << c.tail << " " << c.lead;
  }
}

// U marks every older installed package for update over all groups and u only in the current
// group; the second run turns the marks back to X, also for packages that were blank. R marks
// and equal versions are left alone.
TEST_F(Selection, UpdateSelection) {
  StandardSystem();
  Put("C/ORDANE/APPINFO/COMMAND.LSM", Lsm("Command", "0.9", "Old shell."));
  // EDIT blank, FIND R, MORE blank; then the update key twice.
  const std::string lead = "{Down}{Down}{Tab}  {Down} {Down} ";
  struct Case {
    const char* key;
    const char *util1, *util2;
    char base1;  // the BASE group after the first key: COMMAND (0.9 installed, 1.0 on the media)
  };
  for (const Case& c : {Case{"U", "UR  ", "XR  ", '+'}, Case{"u", "UR  ", "XR  ", 'X'}}) {
    Run(lead + c.key + c.key);
    const size_t first = pc::parseKeyNotation(lead).keys.size();
    std::string util1, util2;
    for (int i = 0; i < 4; ++i) {
      util1 += Before(first + 1).PackageMark(i);
      util2 += Before(first + 2).PackageMark(i);
    }
    EXPECT_EQ(util1, c.util1) << c.key;
    EXPECT_EQ(util2, c.util2) << c.key;
    EXPECT_EQ(Before(first + 1).GroupMark(1), c.base1) << c.key;
  }
  // The keys exist in Manager mode only.
  for (const char* tail : {"/ZEL", "/LISTS"}) {
    Run("{Down}{Tab}UU", tail);
    EXPECT_EQ(last.PackageMark(0), Before(2).PackageMark(0)) << tail;
  }
}

// An installed "Version: -" is an empty version, older than any other.
TEST_F(Selection, AnEmptyInstalledVersionDiffers) {
  StandardSystem();
  Put("C/ORDANE/APPINFO/EDIT.LSM", Lsm("Editor", "-", "The editor."));
  EXPECT_EQ(MarksAfterEach("{Down}{Down}{Tab}", " ", 3, "", [](const Shot& s) { return s.PackageMark(0); }), "XU X");
  EXPECT_EQ(Before(3).Row(12), " \xB3 Editor (1.3,  installed)                                                   \xB3");
}

}  // namespace
}  // namespace kavelo::testing
