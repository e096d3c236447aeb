#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

// Nothing installed; the media holds BASE with KERNEL and P01 to P10, G1 with A, B and C, and
// G2 to G9 with one package each: ten groups for an eight-row panel.
class View : public EditorRig {
 protected:
  View() {
    Put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
    fs::create_directories(root / "C/TEMP");
    Put("D/PACKAGES/BASE/KERNEL.ZIP");
    for (int i = 1; i <= 10; ++i)
      Put("D/PACKAGES/BASE/P" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZIP");
    for (const char* name : {"A", "B", "C"}) Put(std::string("D/PACKAGES/G1/") + name + ".ZIP");
    for (int g = 2; g <= 9; ++g) Put("D/PACKAGES/G" + std::to_string(g) + "/X.ZIP");
    std::string files;
    for (int i = 0; i < 10; ++i) files += "FILE" + std::to_string(i) + ".TXT\r\n";
    Put("D/PKGINFO/KERNEL.TXT",
        "Begin3\r\nTitle: Kernel with a title that is long enough to be wrapped over two lines of the panel\r\n"
        "Version: 2.0\r\nAuthor: Ann Author\r\nCopying-policy: GPL\r\nDescription: First paragraph.\r\n" +
            std::string(9, '\xC4') + "\r\n" + std::string(20, '\xC4') + "\r\nEnd\r\n" + files);
  }

  // The row (0-based) of the focused panel's cursor in the group (column 3) or package
  // (column 22) panel, -1 when none; the name shown in a row.
  static int CursorRow(const Shot& s, int column) {
    for (int i = 0; i < 8; ++i)
      if (s.Attr(column, 3 + i) == 0x71) return i;
    return -1;
  }
  static std::string Name(const Shot& s, int column, int row) {
    std::string t = s.Text(3 + row, column + 5, column + 13);
    return t.substr(0, t.find(' '));
  }
};

TEST_F(View, ListMovesScrollAtTheEdgesAndStopAtTheEnds) {
  struct Case {
    const char* keys;
    int column;  // 3 groups, 22 packages
    int cursorRow;
    const char* top;
  };
  const Case cases[] = {
      {"{Tab}{Up}", 22, 0, "KERNEL"},
      {"{Tab}{PgDn}", 22, 7, "KERNEL"},  // 7 packages down
      {"{Tab}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}", 22, 7, "P01"},
      {"{Tab}{PgDn}{PgDn}", 22, 7, "P03"},  // stopped at P10, the last
      {"{Tab}{PgDn}{PgDn}{PgUp}", 22, 0, "P03"},
      {"{Tab}{PgDn}{PgDn}{PgDn}{PgUp}{PgUp}", 22, 0, "KERNEL"},
      {"{Down}{Tab}{PgDn}", 22, 2, "A"},  // three packages: stops at the third
      {"{Up}", 3, 0, "BASE"},
      {"{PgDn}", 3, 7, "BASE"},
      {"{PgDn}{PgDn}", 3, 7, "G2"},  // the tenth group is the last
      {"{PgDn}{PgDn}{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Up}", 3, 0, "G1"},
      // A group move shows the group's packages from the top again.
      {"{Tab}{PgDn}{PgDn}{S-Tab}{Down}{Up}{Tab}", 22, 0, "KERNEL"},
  };
  for (const Case& c : cases) {
    Run(c.keys);
    EXPECT_EQ(CursorRow(last, c.column), c.cursorRow) << c.keys;
    EXPECT_EQ(Name(last, c.column, 0), c.top) << c.keys;
  }
}

// KERNEL's description: a title over two lines, author and copying lines (the heading), a
// blank line, the text with a line of 9 and one of 20 rule characters, the file list.
TEST_F(View, DescriptionColoursScrollingAndRules) {
  std::string keys = "{Tab}{Tab}{Down}{Down}{Down}{Tab}{S-Tab}";
  for (int i = 0; i < 10; ++i) keys += "{Down}";
  Run(keys);
  struct Case {
    size_t shot;  // the screen before this key
    const char* firstLine;
    uint8_t firstAttr, secondAttr;
  };
  const Case cases[] = {
      {2, "Kernel with a title", 0x1A, 0x1B},                          // focused: title, heading
      {3, "the panel (2.0)", 0x1B, 0x1B},                              // scrolled by one: the title is off the screen
      {4, "Ann Author", 0x1B, 0x1B},          {5, "GPL", 0x1F, 0x1F},  // from the fourth line on, the heading is body
      {6, "Kernel with a title", 0x12, 0x13},                          // focus on OK: drawn again from the top
      {7, "Kernel with a title", 0x1A, 0x1B},
  };
  for (const Case& c : cases) {
    const Shot& s = Before(c.shot);
    EXPECT_NE(s.Row(12).find(c.firstLine), std::string::npos) << c.shot << ": " << s.Row(12);
    EXPECT_EQ(s.Attr(4, 12), c.firstAttr) << c.shot;
    EXPECT_EQ(s.Attr(4, 13), c.secondAttr) << c.shot;
  }
  // From the top: row 18 the 9 rule characters as text, row 19 the 20 as a rule across the
  // panel, row 20 the file list's rule.
  const Shot& top = Before(2);
  EXPECT_EQ(top.Text(18, 3, 78), " " + std::string(9, '\xC4') + std::string(66, ' '));
  EXPECT_EQ(top.Text(19, 3, 78), std::string(76, '\xC4'));
  EXPECT_EQ(top.Attr(3, 19), 0x1E);
  EXPECT_EQ(top.Attr(78, 19), 0x1E);
  EXPECT_EQ(top.Text(20, 3, 78), std::string(76, '\xC4'));
  // Scrolling stops with the description's last (empty) line on the bottom row.
  EXPECT_EQ(last.Text(22, 3, 13), " file9.txt ");
  EXPECT_EQ(last.Text(23, 3, 78), std::string(76, ' '));
  EXPECT_EQ(Before(15).Row(13), last.Row(13));  // after eight
  EXPECT_NE(Before(14).Row(13), last.Row(13));
}

// PgDn and PgUp in the description move by the panel's height less one line (12 rows: 11
// lines), as that many Down and Up keys do, and stop at the ends as they do. P01 has 40 files
// in its list: more than three pages.
TEST_F(View, PageKeysInTheDescription) {
  std::string files;
  for (int i = 0; i < 40; ++i) files += "BIN\\F" + std::to_string(i) + ".EXE\r\n";
  Put("D/PKGINFO/P01.TXT", "Begin3\r\nTitle: P01\r\nVersion: 1.0\r\nDescription: Many files.\r\nEnd\r\n" + files);
  auto keys = [](const char* key, int n) {
    std::string k;
    for (int i = 0; i < n; ++i) k += key;
    return k;
  };
  auto panel = [this](const std::string& moves) {
    Run("{Tab}{Down}{Tab}" + moves);
    std::string rows;
    for (int row = 12; row <= 23; ++row) rows += last.Text(row, 3, 78) + "\n";
    return rows;
  };
  struct Case {
    std::string pages, lines;  // the same place by page keys and by line keys
  };
  const Case cases[] = {
      {"{PgDn}", keys("{Down}", 11)},
      {"{PgDn}{PgDn}", keys("{Down}", 22)},
      {"{PgDn}{PgDn}{PgUp}", keys("{Down}", 11)},
      {"{PgDn}{PgUp}", ""},
      {"{PgUp}", ""},
      {keys("{PgDn}", 6), keys("{Down}", 60)},  // the end: the last line on the bottom row
      {keys("{PgDn}", 6) + "{PgUp}", keys("{Down}", 60) + keys("{Up}", 11)},
  };
  for (const Case& c : cases) EXPECT_EQ(panel(c.pages), panel(c.lines)) << c.pages;
  EXPECT_NE(panel("{PgDn}"), panel(keys("{Down}", 10)));
  EXPECT_NE(panel("{PgDn}"), panel(keys("{Down}", 12)));
  EXPECT_NE(panel(keys("{PgDn}", 2)), panel(keys("{PgDn}", 6)));
  EXPECT_EQ(panel(keys("{PgDn}", 4)), panel(keys("{PgDn}", 6)));
}

}  // namespace
}  // namespace kavelo::testing
