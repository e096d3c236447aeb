#include "platform/host/renderer.h"

#include <algorithm>
#include <array>

#include "platform/host/cp437.h"

namespace pc {

namespace {

// The PC's colour order (blue, green, cyan, red...) in ANSI's order (red, green, yellow, blue...).
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const std::string& glyph(uint8_t c) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int i = 0; i < 256; ++i) t[size_t(i)] = cp437GlyphUtf8(uint8_t(i));
    return t;
  }();
  return table[c];
}

std::string csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

std::string absoluteMove(int x, int y) {
  if (x == 0) return y == 0 ? "\x1b[H" : "\x1b[" + std::to_string(y + 1) + "H";
  return "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
}

// A run of blank cells at least this long is erased (ECH, or EL up to the right edge) rather
// than written: terminals erase in the current background colour.
constexpr int kEraseRun = 8;

void keepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// The shortest byte sequence that takes the cursor from (fx, fy) to (x, y); fx < 0 means the
// cursor's place is not known. The terminal is in raw mode, so LF only moves down.
// fx < 0 with fy >= 0: the cursor waits to wrap after the last column of row fy; a CR takes
// it to the start of that row.
std::string moveSequence(int fx, int fy, int x, int y) {
  std::string best = absoluteMove(x, y);
  if (fy < 0) return best;
  if (fx < 0) {
    keepShorter(best, "\r" + moveSequence(0, fy, x, y));
    return best;
  }
  std::string vertical;
  int dy = y - fy;
  if (dy > 0) vertical = dy <= 3 ? std::string(size_t(dy), '\n') : csi(dy, 'B');
  if (dy < 0) vertical = csi(-dy, 'A');
  std::string horizontal = "\x1b[" + std::to_string(x + 1) + "G";
  int dx = x - fx;
  if (dx == 0) horizontal.clear();
  if (dx > 0) keepShorter(horizontal, csi(dx, 'C'));
  if (dx < 0) keepShorter(horizontal, dx >= -3 ? std::string(size_t(-dx), '\b') : csi(-dx, 'D'));
  keepShorter(horizontal, x == 0 ? "\r" : "\r" + csi(x, 'C'));
  keepShorter(best, vertical + horizontal);
  return best;
}

// The text in lines of at most `width` columns, broken at blanks, and no more than `rows` lines
// (CR LF between them: the terminal is in raw mode).
std::string wrapWords(std::string_view text, int width, int rows) {
  width = std::max(width, 1);
  std::string out;
  std::string line;
  int lines = 0;
  auto endLine = [&] {
    if (lines < rows) out += (lines ? "\r\n" : "") + line;
    ++lines;
    line.clear();
  };
  while (!text.empty()) {
    size_t blank = text.find(' ');
    std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    if (!line.empty() && int(line.size() + 1 + word.size()) > width) endLine();
    while (int(word.size()) > width) {  // only a word wider than the terminal is cut
      line = std::string(word.substr(0, size_t(width)));
      word.remove_prefix(size_t(width));
      endLine();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) endLine();
  return out;
}

bool blankGlyph(uint16_t cell) { return glyph(uint8_t(cell)) == " "; }

// Whether two cells look the same on the terminal: a blank shows only its background (and
// an underline), whatever its foreground and blinking.
bool sameLook(uint16_t a, uint16_t b, bool mono) {
  if (a == b) return true;
  bool blank = blankGlyph(a);
  if (blank != blankGlyph(b)) return false;
  CellStyle sa = cellStyle(uint8_t(a >> 8), mono), sb = cellStyle(uint8_t(b >> 8), mono);
  if (blank) return sa.bg == sb.bg && sa.underline == sb.underline;
  return sa == sb && glyph(uint8_t(a)) == glyph(uint8_t(b));
}

// The background of most blank cells: the colour the terminal is cleared in for a full redraw,
// so that those cells need nothing more.
uint8_t commonBlankBackground(const TextScreen& screen) {
  std::array<int, 16> count{};
  for (uint16_t cell : screen.cells) {
    CellStyle st = cellStyle(uint8_t(cell >> 8), screen.mono);
    if (blankGlyph(cell) && !st.underline) ++count[st.bg & 15];
  }
  return uint8_t(std::max_element(count.begin(), count.end()) - count.begin());
}

}  // namespace

CursorLook cursorLook(const TextScreen& screen) {
  if (screen.cursorHidden) return CursorLook::Hidden;
  int start = (screen.cursorShape >> 8) & 0x1F, end = screen.cursorShape & 0x1F;
  // A cursor that covers half of the cell or more is a block.
  return (end - start + 1) * 2 >= end + 1 ? CursorLook::Block : CursorLook::Underline;
}

void Renderer::forget() { valid_ = false; }

void Renderer::setStyle(CellStyle s) {
  if (styleKnown_ && s == style_) return;
  std::string params;
  auto add = [&](int p) {
    if (!params.empty()) params += ';';
    params += std::to_string(p);
  };
  if (!styleKnown_) add(0);
  if (!styleKnown_ || s.fg != style_.fg) add((s.fg & 8 ? 90 : 30) + kAnsiColour[s.fg & 7]);
  if (!styleKnown_ || s.bg != style_.bg) add(40 + kAnsiColour[s.bg & 7]);
  if (styleKnown_ ? s.blink != style_.blink : s.blink) add(s.blink ? 5 : 25);
  if (styleKnown_ ? s.underline != style_.underline : s.underline) add(s.underline ? 4 : 24);
  frame_ += "\x1b[" + params + "m";
  style_ = s;
  styleKnown_ = true;
}

void Renderer::moveTo(int x, int y) {
  if (x == x_ && y == y_) return;
  frame_ += moveSequence(x_, y_, x, y);
  x_ = x;
  y_ = y;
}

bool Renderer::showsInStyle(uint16_t cell, bool mono) const {
  CellStyle s = cellStyle(uint8_t(cell >> 8), mono);
  if (blankGlyph(cell)) return s.bg == style_.bg && s.underline == style_.underline;
  return s == style_;
}

void Renderer::setStyleFor(const TextScreen& screen, int x, int y) {
  const uint16_t cell = screen.cell(x, y);
  if (styleKnown_ && showsInStyle(cell, screen.mono)) return;
  CellStyle s = cellStyle(uint8_t(cell >> 8), screen.mono);
  if (styleKnown_ && blankGlyph(cell)) {
    // A blank needs only its background; the next character on the row may need the rest.
    s = CellStyle{style_.fg, s.bg, style_.blink, s.underline};
    for (int nx = x + 1; nx < screen.columns; ++nx) {
      const uint16_t next = screen.cell(nx, y);
      if (blankGlyph(next)) continue;
      CellStyle ns = cellStyle(uint8_t(next >> 8), screen.mono);
      if (ns.bg == s.bg && ns.underline == s.underline) s = ns;
      break;
    }
  }
  setStyle(s);
}

bool Renderer::rewriteGap(const TextScreen& screen, int x, int y, size_t moveCost) {
  if (y != y_ || x_ < 0 || x_ >= x || !styleKnown_) return false;
  std::string gap;
  for (int gx = x_; gx < x; ++gx) {
    uint16_t cell = screen.cell(gx, y);
    if (!showsInStyle(cell, screen.mono)) return false;
    gap += glyph(uint8_t(cell));
    if (gap.size() >= moveCost) return false;
  }
  frame_ += gap;
  x_ = x;
  return true;
}

int Renderer::blankRun(const TextScreen& screen, int x, int y) const {
  const uint16_t first = screen.cell(x, y);
  if (!blankGlyph(first) || cellStyle(uint8_t(first >> 8), screen.mono).underline)
    return 0;  // an erased cell has no underline
  int n = 1;
  while (x + n < screen.columns && sameLook(screen.cell(x + n, y), first, screen.mono)) ++n;
  return n;
}

void Renderer::setCursor(const TextScreen& screen) {
  CursorLook look = cursorLook(screen);
  bool wasHidden = !lookKnown_ || look_ == CursorLook::Hidden;
  if (look == CursorLook::Hidden) {
    if (!wasHidden || !lookKnown_) frame_ += "\x1b[?25l";
  } else {
    moveTo(screen.cursorX, screen.cursorY);
    if (!lookKnown_ || look != look_) frame_ += look == CursorLook::Block ? "\x1b[1 q" : "\x1b[3 q";
    if (wasHidden) frame_ += "\x1b[?25h";
  }
  look_ = look;
  lookKnown_ = true;
}

void Renderer::drawTooSmall(const TextScreen& screen, TerminalSize terminal) {
  valid_ = false;
  if (tooSmallShown_ && terminal.columns == tooSmallFor_.columns && terminal.rows == tooSmallFor_.rows) return;
  frame_ += "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
  frame_ +=
      wrapWords("The terminal is too small: this DOS screen needs " + std::to_string(screen.columns) + "x" +
                    std::to_string(screen.rows) + ", the terminal has " + std::to_string(terminal.columns) + "x" +
                    std::to_string(terminal.rows) + ". The program is still running; enlarge the window to see it.",
                terminal.columns, terminal.rows);
  tooSmallShown_ = true;
  tooSmallFor_ = terminal;
  styleKnown_ = false;
  lookKnown_ = true;
  look_ = CursorLook::Hidden;
  x_ = y_ = -1;
}

void Renderer::draw(const TextScreen& screen, TerminalSize terminal) {
  frame_.clear();
  size_t cellCount = size_t(screen.columns) * size_t(screen.rows);
  if (screen.columns <= 0 || screen.rows <= 0 || screen.cells.size() < cellCount) return;
  if (terminal.columns < screen.columns || terminal.rows < screen.rows) {
    drawTooSmall(screen, terminal);
  } else {
    tooSmallShown_ = false;
    bool full = !valid_ || screen.columns != sentColumns_ || screen.rows != sentRows_ || screen.mono != sentMono_ ||
                terminal.columns != terminal_.columns || terminal.rows != terminal_.rows;
    uint8_t clearedBg = 0;  // full: the blanks of this background are there after the clear
    if (full) {
      clearedBg = commonBlankBackground(screen);
      styleKnown_ = false;
      setStyle(CellStyle{7, clearedBg, false, false});
      frame_ += "\x1b[2J";
      x_ = y_ = -1;
      sent_.assign(cellCount, 0);
      sentColumns_ = screen.columns;
      sentRows_ = screen.rows;
      sentMono_ = screen.mono;
      terminal_ = terminal;
      valid_ = true;
    }
    for (int y = 0; y < screen.rows; ++y) {
      for (int x = 0; x < screen.columns; ++x) {
        size_t i = size_t(y) * size_t(screen.columns) + size_t(x);
        uint16_t cell = screen.cells[i];
        const CellStyle style = cellStyle(uint8_t(cell >> 8), screen.mono);
        bool shown = full ? blankGlyph(cell) && style.bg == clearedBg && !style.underline
                          : sameLook(sent_[i], cell, screen.mono);
        if (shown) {
          sent_[i] = cell;
          continue;
        }
        if (x != x_ || y != y_) {
          std::string move = moveSequence(x_, y_, x, y);
          if (!rewriteGap(screen, x, y, move.size())) {
            frame_ += move;
            x_ = x;
            y_ = y;
          }
        }
        setStyleFor(screen, x, y);
        if (int run = blankRun(screen, x, y); run >= kEraseRun) {
          // The cursor stays where the run starts. EL only when the terminal's row ends with the
          // screen's, so that nothing beyond the screen takes the colour.
          frame_ += x + run == screen.columns && terminal.columns == screen.columns ? "\x1b[K" : csi(run, 'X');
          std::copy_n(screen.cells.begin() + std::ptrdiff_t(i), run, sent_.begin() + std::ptrdiff_t(i));
          x += run - 1;
          continue;
        }
        frame_ += glyph(uint8_t(cell));
        sent_[i] = cell;
        if (++x_ >= terminal.columns) x_ = -1;  // waiting to wrap
      }
    }
    setCursor(screen);
  }
  if (!frame_.empty()) sink_(frame_);
}

}  // namespace pc
