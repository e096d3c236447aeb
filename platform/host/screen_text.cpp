/*
 * Turns a screen's cells, character code in the low byte and attribute in the high byte, into
 * strings. Each public function first has complete() check the grid, giving an empty string or
 * false if it fails. The text functions then share rowsText, while the attribute dump reads the
 * cells itself.
 */
#include "platform/host/screen_text.h"

#include "platform/host/cp437.h"

namespace pc {

namespace {

// The attribute is ignored, so a coloured space such as 1F20h is blank too.
bool blank(uint16_t cell) { return (cell & 0xFF) == 0x20 || (cell & 0xFF) == 0x00; }

std::string rowText(const TextScreen& s, int y) {
  int end = s.columns;
  while (end > 0 && blank(s.cell(end - 1, y))) --end;
  std::string line;
  for (int x = 0; x < end; ++x) appendUtf8(line, cp437ToUnicode(uint8_t(s.cell(x, y))));
  return line;
}

// The signs are tested before the casts, since a negative int would become a huge size_t.
bool complete(const TextScreen& s) {
  return s.columns > 0 && s.rows > 0 && s.cells.size() >= size_t(s.columns) * size_t(s.rows);
}

std::string rowsText(const TextScreen& s, int rows) {
  std::string out;
  for (int y = 0; y < rows; ++y) out += rowText(s, y) + "\n";
  return out;
}

}  // namespace

std::string screenText(const TextScreen& screen) {
  return complete(screen) ? rowsText(screen, screen.rows) : std::string();
}

std::string screenAttributes(const TextScreen& screen) {
  if (!complete(screen)) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int y = 0; y < screen.rows; ++y) {
    for (int x = 0; x < screen.columns; ++x) {
      uint8_t a = uint8_t(screen.cell(x, y) >> 8);
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

std::string screenTextUsed(const TextScreen& screen) {
  if (!complete(screen)) return {};
  // A row count, not an index: last text on row 4 gives 5, and blank rows above it are kept.
  int used = 0;
  for (int y = 0; y < screen.rows; ++y)
    for (int x = 0; x < screen.columns; ++x)
      if (!blank(screen.cell(x, y))) used = y + 1;
  return rowsText(screen, used);
}

bool endsAsConsole(const TextScreen& screen) {
  if (!complete(screen) || screen.cursorHidden) return false;
  int used = 0;
  for (int y = 0; y < screen.rows; ++y)
    for (int x = 0; x < screen.columns; ++x)
      if (!blank(screen.cell(x, y))) used = y + 1;
  // Text on the bottom row of 25 makes `used` 25, which no cursor within the screen reaches.
  return used > 0 && screen.cursorY >= used;
}

}  // namespace pc
