/*
 * Lets the user edit one line of text in place on the screen. EditLine draws the field at the
 * cursor, then loops: it shows the cursor shape for the current mode, waits for an event, hides
 * the cursor and hands the key to Field, which changes the text and redraws. The scroll offset and
 * cursor column live in the Toolkit, not in Field, so a later call with reset false goes on where
 * the last one stopped. ReadLine relies on that, calling EditLine again until Enter ends it.
 */
#include "editor/toolkit/line_editor.h"

#include <algorithm>

#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"

namespace kavelo {

namespace {

constexpr uint16_t kCtrl = 0x04;

// One call of EditLine: the text, its limits and the field's place on the screen.
struct Field {
  Toolkit& tk;
  ShortStr& s;
  int maxLen;
  int width;
  CellPos origin;

  int visible() const { return std::max(width - 2, 1); }
  // The cursor's place in the text, counted from 1; it may be one past the last character, where
  // typing appends. With 5 characters scrolled off and the cursor in column 3 this is 8.
  int i() const { return tk.FieldScroll + tk.FieldColumn; }
  int len() const { return s.length(); }

  void redraw() {
    BeforeDraw(tk);
    int limit = tk.WindowMax.x;
    auto put = [&](int col, char ch) {
      int x = origin.x + col;
      if (x <= limit) PutCell(tk, {uint8_t(x), origin.y}, uint8_t(ch), tk.TextAttr);
    };
    put(0, tk.FieldScroll > 0 ? '\x11' : ' ');
    for (int c = 1; c <= width - 2; ++c) {
      int idx = tk.FieldScroll + c;
      put(c, idx <= len() ? s.at(idx) : ' ');
    }
    // The first and last columns are kept for the scroll marks. With width 10 and scroll 4,
    // characters 5 to 12 are visible, so the right mark appears only from length 13 on.
    if (width >= 2) put(width - 1, len() > tk.FieldScroll + width - 2 ? '\x10' : ' ');
    AfterDraw(tk);
    MoveCursor(tk, {uint8_t(std::min(origin.x + tk.FieldColumn, 255)), origin.y});
  }

  bool left(bool draw = false) {
    if (i() > 1) {
      if (tk.FieldColumn > 1)
        --tk.FieldColumn;
      else
        --tk.FieldScroll;
    }
    if (draw) redraw();
    return i() > 1;
  }

  bool right(bool draw = false) {
    if (i() <= len()) {
      if (tk.FieldColumn < visible())
        ++tk.FieldColumn;
      else
        ++tk.FieldScroll;
    }
    if (draw) redraw();
    return i() <= len();
  }

  void home() {
    tk.FieldScroll = 0;
    tk.FieldColumn = 1;
    redraw();
  }

  void end() {
    while (i() > len() + 1 && i() > 1) left();
    while (right()) {
    }
    redraw();
  }

  bool spaceAt(int pos) const { return s.at(pos) == ' '; }

  void wordLeft() {
    if (s.empty()) return home();
    // Steps off the start of the current word, over the spaces and back across the word before;
    // right() then undoes the last step onto a space. In "ab cd" from position 6 this stops at 4.
    left();
    while (i() > len() && i() > 1) left();
    while (i() > 1 && spaceAt(i())) left();
    while (i() > 1 && !spaceAt(i())) left();
    if (i() > 1) right();
    redraw();
  }

  void wordRight() {
    if (s.empty()) return home();
    if (i() < maxLen) {
      if (spaceAt(i())) {
        while (i() <= len() && spaceAt(i())) right();
      } else {
        while (i() <= len() && !spaceAt(i())) right();
        while (i() <= len() && spaceAt(i())) right();
      }
    }
    redraw();
  }

  void type(char ch) {
    // Trailing spaces don't count against maxLen, so a field padded with blanks still takes
    // characters in insert mode.
    int trimmed = len();
    while (trimmed > 0 && s.at(trimmed) == ' ') --trimmed;
    int pos = i();
    if (tk.InsertMode) {
      if (trimmed >= maxLen || pos > maxLen) return;
      while (s.length() < pos - 1) s += ' ';
      s.insert(ShortStr(ch), pos);
    } else {
      if (trimmed > maxLen || pos > maxLen) return;
      while (s.length() < pos) s += ' ';
      s.set(pos, ch);
    }
    right(true);
  }

  // Handles one key; true when the key finishes the call.
  bool key(const InputEvent& e) {
    switch (e.Code) {
      case 9:
      case 0x0F00:
      case 26:
      case 3:
      case 127:
      case 10: return true;
      case 13: home(); return true;
      case 27:
        s = tk.UndoText;
        home();
        return true;
      case 8:
        if (i() > 1) {
          s.erase(i() - 1, 1);
          left(true);
        }
        return false;
      case 0x4B00:
      case 0x7300:
        if (e.Detail & kCtrl)
          wordLeft();
        else
          left(true);
        return false;
      case 0x4D00:
      case 0x7400:
        if (e.Detail & kCtrl)
          wordRight();
        else
          right(true);
        return false;
      case 0x5200:
        tk.InsertMode = !tk.InsertMode;
        redraw();
        return false;
      case 0x5300:
        if (i() <= maxLen) s.erase(i(), 1);
        redraw();
        return false;
      case 0x4700: home(); return false;
      case 0x4F00: end(); return false;
      default:
        if (e.Code <= 0xFF) {
          type(char(e.Code));
          return false;
        }
        return true;
    }
  }
};

}  // namespace

bool EditLine(Toolkit& tk, ShortStr& s, bool reset, uint8_t maxLen, uint8_t width, InputEvent& e) {
  uint16_t shape = GetCursorShape(tk);
  CellPos origin = tk.CursorPos;
  Field f{tk, s, maxLen, width, origin};
  if (reset) {
    tk.FieldScroll = 0;
    tk.FieldColumn = 1;
    tk.UndoText = s;
    f.end();
  } else {
    // The text may have changed since the last call; a cursor more than one past its end is put
    // back at the end.
    if (s.empty() || f.i() - 1 > s.length()) {
      tk.FieldScroll = 0;
      tk.FieldColumn = 1;
      f.end();
    }
    f.redraw();
  }
  for (bool done = false; !done;) {
    if (tk.InsertMode)
      InsertCursor(tk);
    else
      OverwriteCursor(tk);
    GetEvent(tk, e);
    while (e.Kind == EvNothing) {
      tk.m.idle();
      GetEvent(tk, e);
    }
    HideCursor(tk);
    if (e.Kind & EvKey)
      done = f.key(e);
    else if (e.Kind & EvSystem)
      done = true;
  }
  SetCursorShape(tk, shape);
  MoveCursor(tk, origin);
  return (e.Kind & EvKey) && e.Code == 13;
}

int ReadLine(Toolkit& tk, uint8_t* buffer, int size) {
  if (size < 2) return 0;
  size = std::min(size, 255);
  // Two bytes are kept back for CR LF: a 128-byte buffer takes at most 126 characters.
  uint8_t maxLen = uint8_t(size - 2);
  uint8_t x0 = WhereX(tk), y0 = WhereY(tk);
  uint16_t shape = GetCursorShape(tk);
  // The real shape has to be saved before this, since EditLine restores on exit whatever shape it
  // finds, here the hidden one.
  HideCursor(tk);
  ShortStr s;
  int width = WindowWidth(tk) - x0 + 1 - (tk.ScrollAtBottom ? 1 : 0);
  uint8_t w = uint8_t(std::clamp(width, 1, 255));
  InputEvent e;
  bool ok = EditLine(tk, s, true, maxLen, w, e);
  while (!ok) {
    GotoXY(tk, x0, y0);
    ok = EditLine(tk, s, false, maxLen, w, e);
  }
  SetCursorShape(tk, shape);
  NewLine(tk);
  s.truncate(maxLen);
  s.append("\r\n");
  std::copy(s.data(), s.data() + s.length(), buffer);
  return s.length();
}

}  // namespace kavelo
