/*
 * Drives the one-line text editor by queueing keystrokes on the emulated keyboard and then calling
 * EditLine or ReadLine, which receive them through the hooked keyboard handler. The keys have to
 * be queued before the call, and the queue must include something that ends the field, such as Up
 * or Enter; a pending break ends it too. Scroll and column are kept in the toolkit between calls,
 * so an edit without reset goes on where the one before it stopped. The checks then compare the
 * text, the last event, that cursor state and the cells on the screen.
 */
#include "editor/toolkit/line_editor.h"

#include "tests/editor/toolkit/toolkit_fixture.h"

namespace kavelo::testing {
namespace {

// BIOS key words: the scan code is in the high byte and the character in the low byte, which is
// zero for keys that have no character.
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kLeft = 0x4B00, kRight = 0x4D00, kUp = 0x4800, kDel = 0x5300,
                   kIns = 0x5200, kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kEnter = 0x1C0D, kEsc = 0x011B,
                   kBackspace = 0x0E08;
constexpr uint16_t kCtrlFlag = 0x04;

class LineEditor : public ScreenTest {
 protected:
  LineEditor() {
    hookKeyboard();
    GotoXY(tk, 5, 3);
  }
  // Runs EditLine from the field's start, with the keys typed first.
  bool edit(ShortStr& s, bool reset, uint8_t maxLen, uint8_t width) {
    // GotoXY counts from 1 and the cell checks count from 0, so the field starts at cell (4, 2).
    GotoXY(tk, 5, 3);
    return EditLine(tk, s, reset, maxLen, width, last);
  }
  // The 1-based place of the cursor in the text. After the last character it is the length plus
  // one, so "abcd" gives 5 at its end.
  int cursorIndex() const { return tk.FieldScroll + tk.FieldColumn; }

  InputEvent last;
};

TEST_F(LineEditor, LongTextAfterResetShowsItsEndWithTheLeftMarker) {
  ShortStr s("abcdefghijklmnopqrst");
  type({kUp});
  EXPECT_FALSE(edit(s, true, 40, 10));
  EXPECT_EQ(last.Code, 0x4800);
  EXPECT_EQ(s, ShortStr("abcdefghijklmnopqrst"));
  // Of the 10 cells, the first and last are kept for the markers, which leaves 8 for text. The
  // cursor stands at place 21, one past the 20 characters, and 21 - 8 = 13 are scrolled off.
  EXPECT_EQ(tk.FieldScroll, 13);
  EXPECT_EQ(tk.FieldColumn, 8);
  EXPECT_EQ(row(4, 2, 10), "\x11nopqrst  ");
  EXPECT_EQ(tk.CursorPos, (CellPos{4, 2}));  // the cursor is back at the field's start
}

TEST_F(LineEditor, RightScrollsTheViewOnTheEighthPress) {
  ShortStr s("abcdefghijklmnopqrst");
  // Home and seven Rights put the cursor at place 8, the last text column, so nothing has scrolled
  // yet. The eighth Right comes in the second edit.
  type({kHome, kRight, kRight, kRight, kRight, kRight, kRight, kRight});
  type({kUp});
  edit(s, true, 40, 10);
  EXPECT_EQ(tk.FieldScroll, 0);
  EXPECT_EQ(tk.FieldColumn, 8);
  EXPECT_EQ(row(4, 2, 10), " abcdefgh\x10");
  type({kRight, kUp});
  // Without reset the edit keeps the scroll and column, so one more Right moves the view by one.
  edit(s, false, 40, 10);
  EXPECT_EQ(tk.FieldScroll, 1);
  // The literal is split because b to f are hex digits and would be read as part of the \x11
  // escape.
  EXPECT_EQ(row(4, 2, 10),
            "\x11"
            "bcdefghi\x10");
}

struct KeyCase {
  const char* name;
  const char* text;
  bool insert;
  std::vector<uint16_t> keys;  // the field is ended with Up after these
  const char* result;
  int index;
};

// With reset the cursor starts after the text, so a case that needs another place begins with Home
// or Left. For "abc", Left goes from 4 to 3 and Backspace then removes the b, leaving "ac" with
// the cursor at 2.
TEST_F(LineEditor, KeysChangeTextAndCursor) {
  const KeyCase cases[] = {
      {"backspace at start", "abc", true, {kHome, kBackspace}, "abc", 1},
      {"backspace", "abc", true, {kLeft, kBackspace}, "ac", 2},
      {"insert at limit", "abcde", true, {kHome, 'x'}, "abcde", 1},
      {"overwrite at limit", "abcde", false, {kHome, kRight, kRight, 'x'}, "abxde", 4},
      {"insert", "abc", true, {kHome, kRight, 'x'}, "axbc", 3},
      {"insert pads trailing", "ab   ", true, {'x'}, "ab   x", 7},
      {"del", "abcd", true, {kHome, kRight, kDel}, "acd", 2},
      {"del after text", "abcd", true, {kDel}, "abcd", 5},
      {"ins flips", "abcd", true, {kHome, kIns, 'x', kIns, 'y'}, "xybcd", 3},
      {"end", "abcd", true, {kHome, kEnd}, "abcd", 5},
      {"control char typed", "", true, {0x0001}, "\x01", 2},
  };
  for (const KeyCase& c : cases) {
    // Set for each case, because Ins changes the mode in the toolkit and not just in the field.
    tk.InsertMode = c.insert;
    ShortStr s(c.text);
    for (uint16_t k : c.keys) type({k});
    type({kUp});
    // The limit is 5, so "abcde" is full: inserting is refused, while overwriting still works. The
    // padded case already has 5 characters and needs room for a sixth.
    EXPECT_FALSE(edit(s, true, 5 + (std::string(c.name) == "insert pads trailing" ? 1 : 0), 12)) << c.name;
    EXPECT_EQ(s, ShortStr(c.result)) << c.name;
    EXPECT_EQ(cursorIndex(), c.index) << c.name;
  }
}

TEST_F(LineEditor, WordMovesWithCtrlHeld) {
  struct Case {
    std::vector<uint16_t> keys;
    int index;
  };
  // The words of "one two  three" start at places 1, 5 and 10, and the cursor starts at 15. A move
  // skips the whole run of spaces between two words.
  const Case cases[] = {
      {{kCtrlLeft}, 10},
      {{kCtrlLeft, kCtrlLeft}, 5},
      {{kCtrlLeft, kCtrlLeft, kCtrlLeft}, 1},
      {{kHome, kCtrlRight}, 5},
      {{kHome, kCtrlRight, kCtrlRight}, 10},
      {{kHome, kRight, kRight, kRight, kCtrlRight}, 5},  // from the space after "one"
  };
  for (const Case& c : cases) {
    ShortStr s("one two  three");
    // The shift state goes with each key separately, so that Home and Right in the same case
    // arrive without Ctrl.
    for (uint16_t k : c.keys) type({k}, (k == kCtrlLeft || k == kCtrlRight) ? kCtrlFlag : 0);
    type({kUp});
    edit(s, true, 40, 30);
    EXPECT_EQ(cursorIndex(), c.index) << c.keys.size();
  }
  ShortStr s("one two");
  type({kCtrlLeft, kUp});  // without Ctrl in the flags: one character
  edit(s, true, 40, 30);
  EXPECT_EQ(cursorIndex(), 7);
}

TEST_F(LineEditor, EscBringsBackTheTextOfTheLastFreshStart) {
  ShortStr s("abc");
  type({'d', kUp});
  edit(s, true, 20, 10);
  EXPECT_EQ(s, ShortStr("abcd"));
  // This edit starts from "abcd" but without reset, so Esc goes back past it to "abc", the text at
  // the last edit with reset.
  type({'e', kEsc});
  EXPECT_FALSE(edit(s, false, 20, 10));
  EXPECT_EQ(last.Code, 27);
  EXPECT_EQ(s, ShortStr("abc"));
}

TEST_F(LineEditor, EnterEndsWithTrueAndOtherKeysFinishWithFalse) {
  struct Case {
    uint16_t key;
    uint16_t code;
    bool result;
  };
  // clang-format off
  const Case cases[] = {{kEnter, 13, true},        {0x0F09 /* Tab */, 9, false}, {0x0F00, 0x0F00, false},
                        {0x2E03, 3, false},        {0x1C0A, 10, false},          {0x0E7F, 127, false},
                        {0x3B00 /* F1 */, 0x3B00, false}};
  // clang-format on
  for (const Case& c : cases) {
    ShortStr s("x");
    type({c.key});
    EXPECT_EQ(edit(s, true, 20, 10), c.result) << std::hex << c.key;
    EXPECT_EQ(last.Code, c.code);
    EXPECT_EQ(s, ShortStr("x"));
  }
}

TEST_F(LineEditor, SystemEventEndsTheField) {
  // No key is queued, so the pending break alone has to end the field.
  tk.BreakCount = 1;
  ShortStr s("x");
  EXPECT_FALSE(edit(s, true, 20, 10));
  EXPECT_EQ(last.Kind, EvSystem);
}

TEST_F(LineEditor, CursorShapeIsPutBack) {
  SetCursorShape(tk, 0x0607);
  ShortStr s;
  type({kEnter});
  edit(s, true, 20, 10);
  EXPECT_EQ(GetCursorShape(tk), 0x0607);
}

TEST_F(LineEditor, ReadLineTakesAtMostSizeMinusTwoAndEndsWithCrLf) {
  GotoXY(tk, 1, 3);
  // Two of the 128 bytes are kept for CR and LF, so the last four of the 130 characters are
  // dropped.
  typeText(std::string(130, 'a'));
  type({kEnter});
  uint8_t buf[255] = {};
  int n = ReadLine(tk, buf, 128);
  ASSERT_EQ(n, 128);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 126), std::string(126, 'a'));
  EXPECT_EQ(buf[126], '\r');
  EXPECT_EQ(buf[127], '\n');
  EXPECT_EQ(WhereX(tk), 1);
  EXPECT_EQ(WhereY(tk), 4);
  // A size of 1 has no room for the line end. The call returns 0 at once, although no key is
  // queued.
  EXPECT_EQ(ReadLine(tk, buf, 1), 0);
}

TEST_F(LineEditor, ReadLineGoesOnUntilEnter) {
  GotoXY(tk, 1, 3);
  typeText("ab");
  // Up and Tab end an EditLine, but ReadLine carries on with the text so far, and the c lands
  // after "ab".
  type({kUp, 0x0F09});
  typeText("c");
  type({kEnter});
  uint8_t buf[16] = {};
  ASSERT_EQ(ReadLine(tk, buf, 16), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abc\r\n");
}

}  // namespace
}  // namespace kavelo::testing
