/*
 * Draws characters and attributes on the text screen and moves the toolkit's cursor through a
 * window. Cells go straight to video memory when TextModeActive is set and through BIOS INT 10h
 * otherwise; InitScreen chooses between them and sets the addresses they use. Written text passes
 * through writeOne, PutCell and advance, and from there to nextRow, which may scroll the window.
 * CursorPos is the toolkit's own position, and the hardware cursor follows each move only when
 * CursorFollows is set.
 */
#include "editor/toolkit/screen.h"

#include <algorithm>

namespace kavelo {

namespace {

constexpr uint32_t kBda = 0x400;

pc::Regs videoCall(Toolkit& tk, pc::Regs r) {
  tk.m.intr(0x10, r);
  return r;
}

// INT 10h AH=03h for the active page: DX the cursor position, CX its shape.
pc::Regs biosCursorState(Toolkit& tk) {
  pc::Regs r;
  r.ah = 0x03;
  r.bh = tk.ActivePage;
  return videoCall(tk, r);
}

uint16_t biosCursor(Toolkit& tk) { return biosCursorState(tk).dx; }

void setBiosCursor(Toolkit& tk, uint16_t rowCol) {
  pc::Regs r;
  r.ah = 0x02;
  r.bh = tk.ActivePage;
  r.dx = rowCol;
  videoCall(tk, r);
}

uint16_t rowCol(CellPos p) { return uint16_t(p.y << 8 | p.x); }

// Each cell is a word, character in the low byte and attribute in the high one. Row 2, column 3 of
// an 80-column screen lies at 2 * 160 + 3 * 2 = 326 from the page's start.
pc::FarPtr cellAddress(const Toolkit& tk, CellPos p) {
  return pc::FarPtr(tk.VideoSeg, uint16_t(tk.PageOffset + p.y * tk.BytesPerRow + p.x * 2));
}

// Moves the window's rows up one and fills its bottom row.
void scrollWindowUp(Toolkit& tk) {
  BeforeDraw(tk);
  CellPos lo = tk.WindowMin, hi = tk.WindowMax;
  if (tk.TextModeActive) {
    // Top to bottom, so that each row is copied before it is overwritten.
    for (int y = lo.y; y < hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x)
        tk.m.mem().ww(cellAddress(tk, {uint8_t(x), uint8_t(y)}),
                      tk.m.mem().rw(cellAddress(tk, {uint8_t(x), uint8_t(y + 1)})));
    for (int x = lo.x; x <= hi.x; ++x) PutCell(tk, {uint8_t(x), hi.y}, uint8_t(tk.BlankChar), tk.TextAttr);
  } else {
    pc::Regs r;
    r.ah = 0x06;
    r.al = 1;
    r.bh = tk.TextAttr;
    r.cx = rowCol(lo);
    r.dx = rowCol(hi);
    videoCall(tk, r);
    // The BIOS fills the freed row with spaces, so a different blank character is put over them.
    if (tk.BlankChar != ' ')
      for (int x = lo.x; x <= hi.x; ++x) PutCell(tk, {uint8_t(x), hi.y}, uint8_t(tk.BlankChar), tk.TextAttr);
  }
  AfterDraw(tk);
}

// To the next row, in the window's left column or in the same column.
void nextRow(Toolkit& tk, bool toLeft) {
  CellPos p = tk.CursorPos;
  if (toLeft) p.x = tk.WindowMin.x;
  if (p.y < tk.WindowMax.y) {
    ++p.y;
  } else if (tk.ScrollAtBottom) {
    scrollWindowUp(tk);
    p.y = tk.WindowMax.y;
  } else {
    p.y = tk.WindowMin.y;
  }
  MoveCursor(tk, p);
}

// Moves on at once after the last column, so writing the window's bottom right cell already
// scrolls it when ScrollAtBottom is set.
void advance(Toolkit& tk) {
  if (tk.CursorPos.x >= tk.WindowMax.x) {
    nextRow(tk, true);
  } else {
    CellPos p = tk.CursorPos;
    ++p.x;
    MoveCursor(tk, p);
  }
}

void writeOne(Toolkit& tk, char ch) {
  PutCell(tk, tk.CursorPos, uint8_t(ch), tk.TextAttr);
  advance(tk);
}

constexpr const char* kColorNames[16] = {"BLACK",    "BLUE",         "GREEN",    "CYAN",      "RED",        "MAGENTA",
                                         "BROWN",    "GRAY",         "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN",
                                         "LIGHTRED", "LIGHTMAGENTA", "YELLOW",   "WHITE"};

}  // namespace

const char* ColorName(uint8_t n) { return kColorNames[n & 0x0F]; }

void BeforeDraw(Toolkit& tk) {
  // The guard is up only while the hook runs: a hook that draws doesn't call itself, but a scroll
  // in the middle of WriteText calls the hooks again.
  if (!tk.BeforeDrawHook || tk.BeforeDrawGuard > 0) return;
  ++tk.BeforeDrawGuard;
  auto hook = tk.BeforeDrawHook;  // the hook may replace itself while it runs
  hook();
  --tk.BeforeDrawGuard;
}

void AfterDraw(Toolkit& tk) {
  if (!tk.AfterDrawHook || tk.AfterDrawGuard > 0) return;
  ++tk.AfterDrawGuard;
  auto hook = tk.AfterDrawHook;
  hook();
  --tk.AfterDrawGuard;
}

uint16_t GetCell(Toolkit& tk, CellPos p) {
  if (tk.TextModeActive) return tk.m.mem().rw(cellAddress(tk, p));
  // The BIOS reads at the hardware cursor, so that is moved to the cell and put back afterwards.
  // AX comes back in the same layout as a word of video memory.
  uint16_t saved = biosCursor(tk);
  setBiosCursor(tk, rowCol(p));
  pc::Regs r;
  r.ah = 0x08;
  r.bh = tk.ActivePage;
  uint16_t cell = videoCall(tk, r).ax;
  setBiosCursor(tk, saved);
  return cell;
}

void PutCell(Toolkit& tk, CellPos p, uint8_t ch, uint8_t attr) {
  if (tk.TextModeActive) {
    tk.m.mem().ww(cellAddress(tk, p), uint16_t(attr << 8 | ch));
    return;
  }
  uint16_t saved = biosCursor(tk);
  setBiosCursor(tk, rowCol(p));
  pc::Regs r;
  r.ah = 0x09;
  r.al = ch;
  r.bh = tk.ActivePage;
  r.bl = attr;
  r.cx = 1;
  videoCall(tk, r);
  setBiosCursor(tk, saved);
}

void MoveCursor(Toolkit& tk, CellPos p) {
  tk.CursorPos = p;
  if (tk.CursorFollows) SyncCursor(tk);
}

void SyncCursor(Toolkit& tk) { setBiosCursor(tk, rowCol(tk.CursorPos)); }

void InitScreen(Toolkit& tk) {
  pc::Memory& mem = tk.m.mem();
  uint8_t mode = mem.rb(kBda + 0x49) & 0x7F;
  tk.TextModeActive = mode <= 3 || mode == 7;
  tk.VideoSeg = mode == 7 ? 0xB000 : 0xB800;
  tk.PageOffset = mem.rw(kBda + 0x4E);
  tk.ActivePage = mem.rb(kBda + 0x62);
  // At least 1, so that the last column doesn't wrap below zero, and at most 255, as columns are
  // kept in bytes.
  int columns = std::clamp<int>(mem.rw(kBda + 0x4A), 1, 255);
  tk.BytesPerRow = uint16_t(columns * 2);
  tk.ScreenMax = {uint8_t(columns - 1), mem.rb(kBda + 0x84)};
  tk.WindowMin = {0, 0};
  tk.WindowMax = tk.ScreenMax;
  tk.BlankChar = ' ';
  // Goes on with the colours of the bottom right cell; its address needs the segment, page offset
  // and row size set above.
  tk.TextAttr = tk.TextModeActive ? uint8_t(mem.rw(cellAddress(tk, tk.ScreenMax)) >> 8) : 0x07;
  uint16_t c = biosCursor(tk);
  tk.CursorPos = {std::min<uint8_t>(uint8_t(c), tk.ScreenMax.x), std::min<uint8_t>(uint8_t(c >> 8), tk.ScreenMax.y)};
}

void SetWindow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Arguments count from 1 and the stored corners from 0. A window that doesn't fit on the screen
  // is ignored whole, leaving window and cursor as they were.
  if (x1 == 0 || y1 == 0 || x2 - 1 > tk.ScreenMax.x || y2 - 1 > tk.ScreenMax.y) return;
  tk.WindowMin = {uint8_t(x1 - 1), uint8_t(y1 - 1)};
  tk.WindowMax = {uint8_t(x2 - 1), uint8_t(y2 - 1)};
  MoveCursor(tk, tk.WindowMin);
}

uint8_t WindowWidth(Toolkit& tk) { return uint8_t(tk.WindowMax.x - tk.WindowMin.x + 1); }
uint8_t WindowHeight(Toolkit& tk) { return uint8_t(tk.WindowMax.y - tk.WindowMin.y + 1); }

// Positions outside the window wrap round by its size. In a window over columns 10 to 19, x = 12
// gives 21, then 11; x = 0 gives 9, then 19.
void GotoXY(Toolkit& tk, uint8_t x, uint8_t y) {
  // The sums wrap as signed bytes; the window's edges are compared as they are (a window may
  // reach column 131), so that the loops always end.
  auto place = [](uint8_t origin, uint8_t last, uint8_t arg) {
    int v = int8_t(uint8_t(origin + arg - 1));
    int size = last - origin + 1;
    while (v > last) v -= size;
    while (v < origin) v += size;
    return uint8_t(v);
  };
  MoveCursor(tk, {place(tk.WindowMin.x, tk.WindowMax.x, x), place(tk.WindowMin.y, tk.WindowMax.y, y)});
}

uint8_t WhereX(Toolkit& tk) { return uint8_t(tk.CursorPos.x - tk.WindowMin.x + 1); }
uint8_t WhereY(Toolkit& tk) { return uint8_t(tk.CursorPos.y - tk.WindowMin.y + 1); }

void ClearRegion(Toolkit& tk, CellPos a, CellPos b) {
  BeforeDraw(tk);
  // The BIOS can blank only with spaces, so another blank character goes cell by cell. In the BIOS
  // call a line count of 0 clears the whole rectangle.
  if (tk.TextModeActive || tk.BlankChar != ' ') {
    for (int y = a.y; y <= b.y; ++y)
      for (int x = a.x; x <= b.x; ++x) PutCell(tk, {uint8_t(x), uint8_t(y)}, uint8_t(tk.BlankChar), tk.TextAttr);
  } else {
    pc::Regs r;
    r.ah = 0x06;
    r.al = 0;
    r.bh = tk.TextAttr;
    r.cx = rowCol(a);
    r.dx = rowCol(b);
    videoCall(tk, r);
  }
  AfterDraw(tk);
}

void ClearWindow(Toolkit& tk) {
  MoveCursor(tk, tk.WindowMin);
  ClearRegion(tk, tk.WindowMin, tk.WindowMax);
}

void ClearToEol(Toolkit& tk) { ClearRegion(tk, tk.CursorPos, {tk.WindowMax.x, tk.CursorPos.y}); }

void NewLine(Toolkit& tk) { nextRow(tk, true); }
void LineFeed(Toolkit& tk) { nextRow(tk, false); }

void WriteChar(Toolkit& tk, char ch) {
  BeforeDraw(tk);
  writeOne(tk, ch);
  AfterDraw(tk);
}

void WriteText(Toolkit& tk, const ShortStr& s) {
  if (s.empty()) return;
  BeforeDraw(tk);
  for (int i = 1; i <= s.length(); ++i) writeOne(tk, s.at(i));
  AfterDraw(tk);
}

void WriteLine(Toolkit& tk, const ShortStr& s) {
  WriteText(tk, s);
  NewLine(tk);
}

uint16_t ReadCell(Toolkit& tk) {
  BeforeDraw(tk);
  // Read before advance, which may scroll the cell away.
  uint16_t cell = GetCell(tk, tk.CursorPos);
  advance(tk);
  AfterDraw(tk);
  return cell;
}

void SetTextColor(Toolkit& tk, uint8_t n) {
  // The background bits stay, and colours from 16 up set the top bit, which is blinking. From 17h,
  // colour 20 gives 10h + 4 + 80h = 94h.
  tk.TextAttr = uint8_t((tk.TextAttr & 0x70) | (n & 0x0F) | (n >= 16 ? 0x80 : 0));
}

void SetTextBackground(Toolkit& tk, uint8_t n) { tk.TextAttr = uint8_t((tk.TextAttr & 0x8F) | ((n & 7) << 4)); }

uint16_t GetCursorShape(Toolkit& tk) { return biosCursorState(tk).cx; }

void SetCursorShape(Toolkit& tk, uint16_t shape) {
  pc::Regs r;
  r.ah = 0x01;
  r.cx = shape;
  videoCall(tk, r);
}

void HideCursor(Toolkit& tk) { SetCursorShape(tk, 0x2000); }

namespace {
uint16_t charHeight(Toolkit& tk) { return tk.m.mem().rw(kBda + 0x85); }
}  // namespace

void OverwriteCursor(Toolkit& tk) {
  // From the middle of the cell down to the end line the cursor had at start-up: a height of 16
  // and a start shape of 0D0Eh give 080Eh.
  uint8_t first = uint8_t(charHeight(tk) / 2);
  SetCursorShape(tk, uint16_t(first << 8 | (tk.StartCursorShape & 0xFF)));
}

// A two-line underline in the cell's last lines, so that insert mode always shows a cursor
// and one that differs from the overwrite mode's half block.
void InsertCursor(Toolkit& tk) {
  uint16_t h = std::max<uint16_t>(charHeight(tk), 2);
  SetCursorShape(tk, uint16_t(uint8_t(h - 2) << 8 | uint8_t(h - 1)));
}

}  // namespace kavelo
