/*
 * Checks the program's main window by what a run leaves on the text screen. A test sets up the
 * drives, starts the program with typed keys and then examines the rig's last shot, which Run
 * replaces, so the checks have to follow the run they are about. Two tests compare the complete
 * screen, characters and colours separately; the others read chosen cells, at places worked out
 * from the screen size or found by walking along the status line. The runs end waiting for a key,
 * with the window still up.
 */
#include <map>

#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

using MainWindow = EditorRig;
using Rows = std::vector<std::string>;

// Every cell's attribute as the letter the legend gives it ("B1F C71": B for 1Fh, C for 71h);
// '?' for an attribute the legend does not name.
Rows AttributeMap(const Shot& shot, std::string_view legend) {
  std::map<uint8_t, char> letters;
  // An entry takes four characters, the letter, two hex digits and a blank: "B1F C71" gives 1Fh to
  // B at i = 0 and 71h to C at i = 4. The next i, 8, is past the end, so the last entry needs no
  // blank after it.
  for (size_t i = 0; i + 2 < legend.size() + 1; i += 4)
    letters[uint8_t(std::stoi(std::string(legend.substr(i + 1, 2)), nullptr, 16))] = legend[i];
  Rows rows;
  for (int y = 1; y <= shot.s.rows; ++y) {
    std::string row;
    for (int x = 1; x <= shot.s.columns; ++x) {
      auto it = letters.find(shot.Attr(x, y));
      // No legend here uses "?" as a letter, so an unexpected colour shows up as a mismatch at its
      // own cell.
      row += it == letters.end() ? '?' : it->second;
    }
    rows.push_back(row);
  }
  return rows;
}

// A row is taken when its newline is found, so text after the last newline would be left out.
// Blank rows stay in the list as empty strings, which keeps the later rows at their places.
Rows TextRows(const Shot& shot) {
  Rows rows;
  std::string text = pc::screenText(shot.s);
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    rows.push_back(text.substr(at, nl - at));
  return rows;
}

// The whole screen, cell by cell, in each theme: UTIL current with EDIT's description, the
// group panel focused in the built-in theme and the package panel in the installer's.
TEST_F(MainWindow, BuiltInThemeAt80x25) {
  StandardSystem();
  // Two Downs pass Installed! and Base System to reach UTIL, and the focus stays in the group
  // panel. A run that had ended through OK or Cancel would have blanked the screen, so kWaiting is
  // checked first.
  EXPECT_EQ(Run("{Down}{Down}"), kWaiting);
  // The list shows the installed description ("The editor."), the panel below it the media's ("A
  // text editor."). The status line holds real heap figures, so a change in how much the program
  // allocates also changes the last row.
  EXPECT_EQ(TextRows(last), (Rows{
                                // clang-format off
      "     Tesselva 0.9.7 (KAVELO)",
      " ┌──────────────────┬─────────────────────────────────────────────────────────┐",
      " │ [X] Installed!   │ [X] EDIT      The editor.                               │",
      " │ [X] Base System  │ [X] FIND      Finds text.                               │",
      " │ [+] UTIL         │ [X] MORE      Pages text.                               │",
      " │                  │ [ ] XCOPY     Copies trees.                             │",
      " │                  │                                                         │",
      " │                  │                                                         │",
      " │                  │                                                         │",
      " │                  │                                                         │",
      " ├──────────────────┴─────────────────────────────────────────────────────────┤",
      " │ Editor (1.3, 1.2 installed)                                                │",
      " │ Ann Author                                                                 │",
      " │ GPL                                                                        │",
      " │                                                                            │",
      " │ A text editor.                                                             │",
      " │────────────────────────────────────────────────────────────────────────────│",
      " │ bin\\edit.exe                                                               │",
      " │ doc\\edit.txt                                                               │",
      " │                                                                            │",
      " │                                                                            │",
      " │                                                                            │",
      " │                                                                            │",
      " └──────────────────────────────────────────────────    OK    ─────  Cancel  ─┘",
      " 201440/201448 D:\\PACKAGES\\UTIL\\EDIT.ZIP",
  }));
  // T title, V version, B box, C cursor, H highlight, K brackets, X and W the marks X and
  // blank, g c W r the description's title, heading, body and rule, s the status line.
  EXPECT_EQ(AttributeMap(last, "T70 V74 B1F C71 H1A K18 X1E W17 g12 c13 r16 s08 .07"), (Rows{
      "TTTTTTTTTTTTTTVVVVVTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBKXKBBBBBBBBBBBBBBBHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHBB",
      "BBBKXKBBBBBBBBBBBBBBBBKXKBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBCCCCCCCCCCCCCCCCCCBBKXKBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBBBBBBKWKBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "BBggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggBB",
      "BBccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccBB",
      "BBccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
      "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
  }));
  // clang-format on
}

TEST_F(MainWindow, InstallerThemeAt80x25) {
  StandardSystem();
  // The list selects one of the three packages of BASE and one of the four of UTIL, so both groups
  // get the partial mark "+", and EDIT is the one package marked in UTIL.
  Put("C/QZPLFULL.LST", "base\\command\r\nutil\\edit\r\n");
  // There is no Installed! group in this mode, so a single Down reaches UTIL. Tab then moves the
  // focus to the packages: the cursor colour is on EDIT, and UTIL keeps the highlight.
  EXPECT_EQ(Run("{Down}{Tab}", "/ZEL"), kWaiting);
  // What is installed on C: does not show here: the list has the media's descriptions, and the
  // title line gives 1.3 without the "1.2 installed" of the built-in theme.
  EXPECT_EQ(TextRows(last), (Rows{
                                // clang-format off
      "",
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
      "░░░░ ╔══════════════════╤═════════════════════════════════════════════════╗ ░░░░",
      "░░░░ ║ [+] Base System  │ [X] EDIT      A text editor.                    ║ ░░░░",
      "░░░░ ║ [+] UTIL         │ [ ] FIND      Finds text in files.              ║ ░░░░",
      "░░░░ ║                  │ [ ] MORE      Pages through text.               ║ ░░░░",
      "░░░░ ║                  │ [ ] XCOPY     Copies trees.                     ║ ░░░░",
      "░░░░ ║                  │                                                 ║ ░░░░",
      "░░░░ ║                  │                                                 ║ ░░░░",
      "░░░░ ║                  │                                                 ║ ░░░░",
      "░░░░ ║                  │                                                 ║ ░░░░",
      "░░░░ ╟──────────────────┴─────────────────────────────────────────────────╢ ░░░░",
      "░░░░ ║ Editor (1.3)                                                       ║ ░░░░",
      "░░░░ ║ Ann Author                                                         ║ ░░░░",
      "░░░░ ║ GPL                                                                ║ ░░░░",
      "░░░░ ║                                                                    ║ ░░░░",
      "░░░░ ║ A text editor.                                                     ║ ░░░░",
      "░░░░ ║────────────────────────────────────────────────────────────────────║ ░░░░",
      "░░░░ ║ bin\\edit.exe                                                       ║ ░░░░",
      "░░░░ ║ doc\\edit.txt                                                       ║ ░░░░",
      "░░░░ ╚══════════════════════════════════════════    OK    ═════  Cancel  ═╝ ░░░░",
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
      "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
  }));
  // . backdrop, s shadow; no title or status line in this mode.
  EXPECT_EQ(AttributeMap(last, "B4F C1E H4A K48 W47 g42 c43 r46 .07 s08"), (Rows{
      "................................................................................",
      "................................................................................",
      "................................................................................",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB....",
      "....BBBKBKBBBBBBBBBBBBBBBCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCBBss..",
      "....BBHHHHHHHHHHHHHHHHHHBBKWKBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBKWKBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBKWKBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      "....BBggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggBBss..",
      "....BBccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccBBss..",
      "....BBccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccBBss..",
      "....BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBBss..",
      "....BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBBss..",
      "....BBrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrBBss..",
      "....BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBBss..",
      "....BBWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWBBss..",
      "....BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBss..",
      ".......sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss..",
      "................................................................................",
      "................................................................................",
  }));
  // clang-format on
}

// The frame, its junctions, the panels and the buttons follow the screen size and the theme's
// margins on every screen the BIOS offers; the status line shows the memory figures only from
// 80 columns on.
TEST_F(MainWindow, LayoutFollowsTheScreenSize) {
  StandardSystem();
  struct Case {
    int columns, rows;
    const char* tail;
  };
  for (const Case& c : {Case{40, 25, ""}, Case{80, 43, ""}, Case{80, 50, ""}, Case{132, 25, ""}, Case{132, 50, ""},
                        Case{40, 25, "/ZEL"}, Case{80, 43, "/ZEL"}, Case{132, 50, "/ZEL"}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " + c.tail);
    // With no keys typed the window is read as it first opens. The ASSERT ends the test if the
    // program has stopped instead, since the cells read below would then mean nothing.
    ASSERT_EQ(Run("", c.tail, {c.columns, c.rows}), kWaiting);
    const bool installer = std::string(c.tail) == "/ZEL";
    // MX and MY are the last column and row counted from 0, mx and my the theme's margins, gw the
    // width of the group panel, lh the height of the lists. At 80x25 the built-in frame runs from
    // column 2, row 2 to column 79-1+1 = 79, row 24-2+2 = 24, the installer's from column 6, row 4
    // to column 75, row 22.
    const int MX = c.columns - 1, MY = c.rows - 1, mx = installer ? 5 : 1, my = installer ? 4 : 2, gw = 18, lh = 8;
    const Shot& s = last;
    // Frame corners and the dividers' junctions (single lines meeting a double frame).
    const uint8_t tl = installer ? 0xC9 : 0xDA, br = installer ? 0xBC : 0xD9;
    // These are line characters of code page 437. The installer's tees join a single divider to a
    // double outer line, so they need codes of their own.
    const uint8_t leftTee = installer ? 0xC7 : 0xC3, rightTee = installer ? 0xB6 : 0xB4,
                  topTee = installer ? 0xD1 : 0xC2;
    EXPECT_EQ(s.Char(mx + 1, my), tl);
    EXPECT_EQ(s.Char(MX - mx + 1, MY - my + 2), br);
    // The divider's row is 2+8+1 = 11 in the built-in theme and 4+8+1 = 13 in the installer's. It
    // does not depend on the screen's height: a taller screen gives its extra rows to the
    // description.
    EXPECT_EQ(s.Char(mx + 1, my + lh + 1), leftTee);
    EXPECT_EQ(s.Char(MX - mx + 1, my + lh + 1), rightTee);
    EXPECT_EQ(s.Char(mx + gw + 2, my), topTee);
    EXPECT_EQ(s.Char(mx + gw + 2, my + lh + 1), 0xC1);
    // The first group row and the first package row, the description's first line.
    EXPECT_EQ(s.Text(my + 1, mx + 2, mx + 6), installer ? " [ ] " : " [X] ");
    // The package panel begins right after the divider, at column 1+18+3 = 22 in the built-in
    // theme. That theme opens on Installed!, whose first package is marked; the installer has no
    // package list to read here and starts with nothing marked.
    EXPECT_EQ(s.Text(my + 1, mx + gw + 3, mx + gw + 7), installer ? " [ ] " : " [X] ");
    EXPECT_EQ(s.Char(mx + 2, my + lh + 2), ' ');
    EXPECT_NE(s.Char(mx + 3, my + lh + 2), ' ');
    // The buttons on the frame's bottom edge, the group panel's cursor row.
    EXPECT_EQ(s.Text(MY - my + 2, MX - mx - 25, MX - mx - 16), "    OK    ");
    // Both buttons are ten cells wide and placed from the right edge: at 80 columns in the
    // built-in theme OK takes columns 53 to 62 and Cancel 68 to 77.
    EXPECT_EQ(s.Text(MY - my + 2, MX - mx - 10, MX - mx - 1), "  Cancel  ");
    EXPECT_EQ(s.Attr(mx + 2, my + 1), installer ? 0x1E : 0x71);
    // The cursor bar fills the gw cells of the group panel, columns 3 to 20 when mx is 1, and must
    // stop before the divider, which the next check expects in the frame's own colour.
    EXPECT_EQ(s.Attr(mx + gw + 1, my + 1), installer ? 0x1E : 0x71);
    EXPECT_EQ(s.Attr(mx + gw + 2, my + 1), installer ? 0x4F : 0x1F);
    if (installer) {
      // One box column lies outside the frame's right edge, then come two of shadow. At 80 columns
      // the frame ends at 75 and the box at 76, the shadow is 77 and 78, and 79 is backdrop again.
      EXPECT_EQ(s.Attr(MX - mx + 3, my + 1), 0x08);  // the double shadow
      EXPECT_EQ(s.Attr(MX - mx + 5, my + 1), 0x07);
      EXPECT_EQ(s.Row(1), "");
      EXPECT_EQ(s.Row(MY + 1).substr(0, 3), "\xB0\xB0\xB0");
    } else {
      EXPECT_EQ(s.Row(1), "     Tesselva 0.9.7 (KAVELO)");
      const std::string status = s.Row(MY + 1);
      const std::string place = "Package OLD not found under D:\\PACKAGES";
      if (c.columns >= 80) {
        EXPECT_TRUE(status.find(' ', 1) > 3 && status[0] == ' ' && status.find('/') != std::string::npos) << status;
        EXPECT_EQ(status.substr(status.size() - place.size()), place);
      } else {
        // The message has 39 characters, just what 40 columns hold with the last one left free, so
        // it appears uncut.
        EXPECT_EQ(status, place.substr(0, size_t(MX)));  // the last column stays free
      }
    }
  }
}

// The status line's two heap figures (the largest free block, the free heap) each turn to the
// warning colour below 10,240 bytes: a catalogue of 900 packages in the smallest heap leaves
// less than that, the standard system plenty.
TEST_F(MainWindow, LowHeapFiguresInTheWarningColour) {
  struct Figure {
    long value;
    uint8_t attr;  // of every digit
    bool even;     // all its digits in the one colour
  };
  auto figures = [this]() {
    std::vector<Figure> out;
    const int row = last.s.rows;
    // Column 1 is a blank. In " 201440/201448 " the first figure ends before the "/" in column 8
    // and the second starts at column 9. A digit coloured unlike the first of its figure clears
    // the even flag.
    int col = 2;
    for (int n = 0; n < 2; ++n) {
      Figure f{0, last.Attr(col, row), true};
      for (; std::isdigit(last.Char(col, row)); ++col) {
        f.value = f.value * 10 + (last.Char(col, row) - '0');
        f.even = f.even && last.Attr(col, row) == f.attr;
      }
      out.push_back(f);
      ++col;  // the "/" and the blank after the figures
    }
    return out;
  };
  StandardSystem();
  Run("");
  for (const Figure& f : figures()) {
    EXPECT_GE(f.value, 10240);
    EXPECT_TRUE(f.even);
    EXPECT_EQ(f.attr, 0x08);
  }
  // An archive counts as a package by its name, so empty files are enough. P0 to P899 become one
  // more group, and their catalogue entries use up the heap.
  for (int i = 0; i < 900; ++i) Put("D/PACKAGES/MANY/P" + std::to_string(i) + ".ZIP");
  // Run passes the budget on when it registers the program, so it must be set before the call. The
  // program still has to open its window in this little memory, hence the ASSERT.
  heapBudget = Heap::kMinBudget;
  ASSERT_EQ(Run(""), kWaiting);
  for (const Figure& f : figures()) {
    EXPECT_LT(f.value, 10240);
    EXPECT_TRUE(f.even);
    EXPECT_EQ(f.attr, 0x07);
  }
  // The blank before the figures keeps the normal colour: the warning goes on the digits, not on
  // the whole status line.
  EXPECT_EQ(last.Attr(1, last.s.rows), 0x08);
}

}  // namespace
}  // namespace kavelo::testing
