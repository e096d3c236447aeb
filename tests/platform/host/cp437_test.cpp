/*
 * Checks the conversions between code page 437 bytes, Unicode and UTF-8, and the text taken from
 * PC screen cells. Bytes become either glyphs or console text, which differ in how they treat
 * control characters; command lines go the other way, from UTF-8 to bytes. The screen tests fill a
 * small blank screen, change single cells and compare what is read from it.
 */
#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include "platform/host/screen_text.h"

namespace pc {
namespace {

TEST(Cp437, GlyphsOfTheControlRangeAndGraphics) {
  EXPECT_EQ(cp437GlyphUtf8(0x01), "☺");
  EXPECT_EQ(cp437GlyphUtf8(0x0E), "♫");
  EXPECT_EQ(cp437GlyphUtf8(0x10), "►");
  EXPECT_EQ(cp437GlyphUtf8(0x11), "◄");
  EXPECT_EQ(cp437GlyphUtf8(0x7F), "⌂");
  EXPECT_EQ(cp437GlyphUtf8(0x82), "é");
  EXPECT_EQ(cp437GlyphUtf8(0xC9), "╔");
  EXPECT_EQ(cp437GlyphUtf8(0xDB), "█");
  EXPECT_EQ(cp437GlyphUtf8(0xE1), "ß");
}

TEST(Cp437, EveryByteRoundTrips) {
  // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
  for (int c = 1; c < 256; ++c) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(uint8_t(c))), uint8_t(c)) << c;
  EXPECT_EQ(unicodeToCp437(U'€'), std::nullopt);
  // Byte 0x0A stands for a glyph here, so a newline has no byte to go back to.
  EXPECT_EQ(unicodeToCp437(U'\n'), std::nullopt);
}

TEST(Cp437, ConsoleTextKeepsControlCharacters) {
  EXPECT_EQ(consoleTextToUtf8("A\r\n\x01\t\b\a\x10\xB3"), "A\r\n☺\t\b\a►│");
}

TEST(Utf8, MalformedAndIncompleteInput) {
  EXPECT_EQ(decodeUtf8("\xff")->value, 0xFFFDu);
  EXPECT_EQ(decodeUtf8("\xc0\xaf")->value, 0xFFFDu);  // overlong '/'
  // A cut-off sequence gives no value, unlike a malformed one, which gives the replacement
  // character.
  EXPECT_EQ(decodeUtf8("\xe2\x94"), std::nullopt);
  auto ch = decodeUtf8("\xe2\x94\x82x");
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->value, U'│');
  EXPECT_EQ(ch->length, 3u);
}

TextScreen blankScreen(int columns, int rows) {
  TextScreen s;
  s.columns = columns;
  s.rows = rows;
  // Each cell has its attribute in the high byte and its character in the low one: a space in grey
  // on black.
  s.cells.assign(size_t(columns * rows), 0x0720);
  return s;
}

TEST(ScreenText, RowsWithoutTrailingBlanks) {
  TextScreen s = blankScreen(4, 3);
  s.cells[0] = 0x1F41;  // 'A'
  s.cells[2] = 0x07DB;  // '█'
  // Index 5 is row 1, column 1, as rows are 4 cells wide.
  s.cells[5] = 0x0001;  // '☺', black on black is still text
  EXPECT_EQ(screenText(s), "A █\n ☺\n\n");
  EXPECT_EQ(screenTextUsed(s), "A █\n ☺\n");
  EXPECT_EQ(screenAttributes(s), "1F070707\n07000707\n07070707\n");
  EXPECT_EQ(screenTextUsed(blankScreen(4, 3)), "");
}

// A screen ends as a console's when the cursor shows on an empty row below its text.
TEST(ScreenText, EndsAsAConsoleWithTheCursorBelowTheText) {
  struct Case {
    int textRow, cursorY;
    bool hidden, console;
  };
  for (Case c : {Case{0, 1, false, true}, Case{0, 2, false, true}, Case{1, 1, false, false}, Case{2, 0, false, false},
                 Case{0, 1, true, false}, Case{-1, 1, false, false}}) {
    TextScreen s = blankScreen(4, 3);
    // A textRow of -1 leaves the screen blank, and then the cursor's place does not make it a
    // console's.
    if (c.textRow >= 0) s.cells[size_t(c.textRow * 4)] = 0x0741;
    s.cursorY = c.cursorY;
    s.cursorHidden = c.hidden;
    EXPECT_EQ(endsAsConsole(s), c.console) << c.textRow << " " << c.cursorY << " " << c.hidden;
  }
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(Utf8ToCp437, CommandLinesComeInAsThePcsCharacters) {
  EXPECT_EQ(utf8ToCp437("plain /X"), "plain /X");
  EXPECT_EQ(utf8ToCp437("caf\xC3\xA9"), "caf\x82");                // é
  EXPECT_EQ(utf8ToCp437("\xE2\x95\x94\xE2\x95\x90"), "\xC9\xCD");  // ╔═
  // The three bytes of the euro sign give one question mark, not three.
  EXPECT_EQ(utf8ToCp437("\xE2\x82\xAC and \xFF"), "? and ?");      // € is not in it; a bad byte
}

}  // namespace
}  // namespace pc
