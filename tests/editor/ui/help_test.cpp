/*
 * Runs the whole program with its help options and compares the screen with text blocks joined for
 * each run mode. A 50-row screen shows the full help at once, which checks the content; a 25-row
 * screen makes it stop at a prompt, which checks the paging and what a key does there.
 */
#include "editor/ui/help.h"

#include "tests/editor/ui/program_rig.h"

namespace kavelo::testing {
namespace {

using Lines = std::vector<std::string>;

const Lines kTitleAndAbout = {
    "Tesselva (KAVELO), version 0.9.7", "", "KAVELO provides an easy-to-use text user interface to the VOLKIT package",
    "manager command-line utility.",    "",
};
const Lines kUsage = {
    "usage: KAVELO [options]",
    "",
    "    /HELP,/?         Show this help screen.",
    "    /[NO]FILES       [DO NOT] Show file list in package description.",
    "    /[NO]UPDATE      [DO NOT] Automatically select updatable packages.",
    "",
    "    /LISTS           Create package list files for use with ZEL build utility.",
    "    /CONFIG          Reconfigure ZEL installer BASE and ALL package lists.",
    "",
};
const Lines kKeysStart = {
    "User interface keyboard commands:",
    "",
    "    SPACE,ENTER      Toggle selection.",
    "    TAB,LEFT,RIGHT   Change what section or button has focus.",
    "    UP,DOWN          Move focus up or down an item, also Page Up/Down.",
    "    ESC              Quit without making or saving changes.",
    "    h,H,F1           Display help screen.",
    "",
};
const Lines kUpdateKeys = {
    "    u                Toggle the status of all updatable packages in group.",
    "    U                Toggle the status of all updatable packages.",
    "",
};
const Lines kViewKey = {"    v,V              View pending changes."};
const Lines kClearKey = {"    c,C              Clear all pending changes.", ""};
// The first text is wrapped by the pager: on 80 columns 58 remain beside the key column, and with
// "changes." it would need 62. The second has 57 and stays on one line.
const Lines kFileKeys = {
    "    w,W              Write a package list customization file that contains",
    "                     changes.",
    "    r,R              Read a package list customization file and apply changes.",
    "",
};

Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class Help : public KaveloRun {
 protected:
  Lines firstLines(size_t n) const {
    Lines l = lines();
    // On a shorter screen this would add empty lines rather than cut any.
    l.resize(n);
    return l;
  }
};

TEST_F(Help, EachRunModeShowsItsPartsOnA50RowScreenWithoutPaging) {
  struct Case {
    const char* tail;
    Lines expected;
  };
  // Usage is left out for /ZEL, and the update keys appear in the plain run alone. /lists and
  // /CONFIG also lose the keys for viewing changes and for files. The lower-case option shows that
  // case doesn't matter.
  const Case cases[] = {
      {" /HELP", join({kTitleAndAbout, kUsage, kKeysStart, kUpdateKeys, kViewKey, kClearKey, kFileKeys})},
      {" /ZEL /HELP", join({kTitleAndAbout, kKeysStart, kViewKey, kClearKey, kFileKeys})},
      {" /lists /?", join({kTitleAndAbout, kUsage, kKeysStart, kClearKey})},
      {" /CONFIG /HELP", join({kTitleAndAbout, kUsage, kKeysStart, kClearKey})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.tail, {80, 50}), 0) << c.tail;
    // One line more than expected is compared and must be empty, so text that follows the last
    // block would fail the case.
    EXPECT_EQ(firstLines(c.expected.size() + 1), join({c.expected, {""}})) << c.tail;
    EXPECT_FALSE(screenHas("Press a key...")) << c.tail;
    EXPECT_EQ(after, before);
  }
}

TEST_F(Help, A25RowScreenStopsAfter24LinesWithThePromptInLightGreen) {
  // No key is supplied, so the run ends while the program waits at the prompt.
  EXPECT_EQ(run(" /HELP"), kWaiting);
  Lines all = join({kTitleAndAbout, kUsage, kKeysStart, kUpdateKeys, kViewKey, kClearKey, kFileKeys});
  Lines page(all.begin(), all.begin() + 24);
  page.push_back("Press a key...");
  EXPECT_EQ(lines(), page);
  EXPECT_EQ(attrAt(0, 24), 0x0A);
  // The prompt is 14 characters long, so columns 0 and 13 are its two ends; the row above keeps
  // the normal colour.
  EXPECT_EQ(attrAt(13, 24), 0x0A);
  EXPECT_EQ(attrAt(0, 23), 0x07);
}

TEST_F(Help, AKeyAtThePromptOverwritesItWithTheNextLine) {
  keys = {{0x3920, 0}};
  ASSERT_EQ(run(" /HELP"), 0);
  Lines all = join({kTitleAndAbout, kUsage, kKeysStart, kUpdateKeys, kViewKey, kClearKey, kFileKeys});
  // The scroll count below depends on this total: 32 lines and the final line end need 33 rows, 8
  // more than the screen has.
  ASSERT_EQ(all.size(), 32u);
  // 32 lines and the last line end scroll the screen by 8 rows.
  Lines shown(all.begin() + 8, all.end());
  shown.push_back("");
  EXPECT_EQ(lines(), shown);
  // The prompt stood in row 24, counted from 0, and the 8 rows of scrolling moved that row up to
  // 16. Its light green must be gone, not just its text.
  EXPECT_EQ(attrAt(0, 16), 0x07);  // the line written over the prompt
}

TEST_F(Help, ExtendedKeyAtThePromptIsReadAndDropped) {
  // ReadKey gives a 0 first and the scan code on the next call. Both belong to this one key press,
  // and it must be enough to finish the help.
  keys = {{0x3B00, 0}};  // F1: two characters for ReadKey
  EXPECT_EQ(run(" /HELP"), 0);
  EXPECT_FALSE(screenHas("Press a key..."));
}

}  // namespace
}  // namespace kavelo::testing
