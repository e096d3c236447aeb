/*
 * Copies the text screen out of emulated memory: the data area supplies geometry, cursor and
 * active page, then each cell is read as one word, character low and attribute high, in row order.
 */
#include "platform/bios/bios.h"
#include "platform/bios/data_area.h"

namespace pc {

TextScreen readTextScreen(const Memory& mem) {
  using namespace bda;
  Geometry g = geometry(mem);
  TextScreen s;
  s.columns = g.columns;
  s.rows = g.rows;
  s.mono = (g.mode & 0x7F) == 7;
  uint16_t pos = mem.rw(lin(uint16_t(kCursorPos + 2 * g.page)));
  s.cursorX = pos & 0xFF;
  s.cursorY = pos >> 8;
  s.cursorShape = mem.rw(lin(kCursorShape));
  int first = (s.cursorShape >> 8) & 0x1F, last = s.cursorShape & 0x1F;
  int height = mem.rw(lin(kCharHeight));
  if (height <= 0 || height > 32) height = 16;
  s.cursorHidden =
      (s.cursorShape & 0x2000) || first > last || first >= height || s.cursorX >= s.columns || s.cursorY >= s.rows;
  s.cells.resize(size_t(s.columns) * size_t(s.rows));
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < s.columns; ++x)
      s.cells[size_t(y) * size_t(s.columns) + size_t(x)] = mem.rw(g.cellAddress(g.pageOffset, x, y));
  return s;
}

}  // namespace pc
