// The renderer's output played back on a small model of an ANSI terminal must show exactly the
// PC's screen, frame after frame: this catches wrong cursor moves and lost attribute changes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/renderer.h"

namespace pc {
namespace {

class TerminalModel {
 public:
  TerminalModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns * rows)) {}

  struct Cell {
    std::string glyph = " ";
    // 39 and 49 are the terminal's default colours. expectShows() wants 30-37 or 90-97 on 40-47,
    // so a cell that nothing has drawn since a clear fails, even where the PC has a blank.
    int fg = 39, bg = 49;
    bool blink = false, underline = false;
    bool erased = false;  // blank in the background of the pen at the time, no other look
  };

  // Nothing of an unfinished sequence is kept between calls: each call must bring its escape
  // sequences whole, or the length checks fail.
  void play(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = uint8_t(bytes[i]);
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        // The final byte lies in 40h-7Eh, and the parameters stand before it: ESC [ 6 ; 11 H gives
        // csi() the text "6;11" and the final 'H'.
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        ASSERT_LT(j, bytes.size());
        csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (c == '\r') {
        x_ = 0, wrap_ = false, ++i;
      } else if (c == '\n') {
        ASSERT_LT(y_ + 1, rows_) << "a line feed would scroll";
        ++y_, ++i;
      } else if (c == '\b') {
        // With a wrap pending the cursor still stands on the last column, so the first backspace
        // only drops the wrap.
        if (wrap_)
          wrap_ = false;
        else if (x_ > 0)
          --x_;
        ++i;
      } else {
        auto ch = decodeUtf8(bytes.substr(i));
        ASSERT_TRUE(ch);
        if (wrap_) {
          ASSERT_LT(y_ + 1, rows_) << "wrapping would scroll";
          x_ = 0, ++y_, wrap_ = false;
        }
        Cell& cell = cells_[size_t(y_ * columns_ + x_)];
        // The pen is never marked erased, so a glyph written over an erased blank is compared in
        // full again.
        cell = pen_;
        cell.glyph = std::string(bytes.substr(i, ch->length));
        // The wrap waits for the next glyph. The bottom right cell can thus be written without a
        // scroll, while one more glyph after it fails.
        if (x_ + 1 == columns_)
          wrap_ = true;
        else
          ++x_;
        i += ch->length;
      }
    }
  }

  const Cell& at(int x, int y) const { return cells_[size_t(y * columns_ + x)]; }
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  void csi(std::string_view params, char final) {
    std::vector<int> p;
    int v = -1;
    bool priv = !params.empty() && params[0] == '?';
    for (char c : params) {
      if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
      if (c == ';') p.push_back(v), v = -1;
    }
    p.push_back(v);
    auto arg = [&](size_t n, int d) { return n < p.size() && p[n] >= 0 ? p[n] : d; };
    if (priv || params.ends_with(' ')) return;  // cursor visibility and shape
    wrap_ = false;
    switch (final) {
      case 'H': y_ = arg(0, 1) - 1, x_ = arg(1, 1) - 1; break;
      case 'A': y_ -= arg(0, 1); break;
      case 'B': y_ += arg(0, 1); break;
      case 'C': x_ += arg(0, 1); break;
      case 'D': x_ -= arg(0, 1); break;
      case 'G': x_ = arg(0, 1) - 1; break;
      case 'J':  // erase the display: in the pen's background, as erasing a line does
        ASSERT_EQ(arg(0, 0), 2);
        for (auto& c : cells_) {
          c = Cell{};
          c.bg = pen_.bg;
          c.erased = true;
        }
        break;
      case 'X':
      case 'K': {  // erase characters, erase to the end of the line: the cursor stays
        int n = final == 'X' ? arg(0, 1) : columns_ - x_;
        ASSERT_TRUE(final == 'X' || arg(0, 0) == 0);
        for (int k = x_; k < std::min(columns_, x_ + n); ++k) {
          Cell erased;
          erased.bg = pen_.bg;
          erased.erased = true;
          cells_[size_t(y_ * columns_ + k)] = erased;
        }
        break;
      }
      case 'm':
        for (size_t n = 0; n < p.size(); ++n) {
          int s = p[n] < 0 ? 0 : p[n];
          if (s == 0)
            pen_ = Cell{};
          else if ((s >= 30 && s <= 37) || (s >= 90 && s <= 97))
            pen_.fg = s;
          else if (s >= 40 && s <= 47)
            pen_.bg = s;
          else if (s == 5 || s == 25)
            pen_.blink = s == 5;
          else if (s == 4 || s == 24)
            pen_.underline = s == 4;
          else
            ADD_FAILURE() << "unexpected SGR " << s;
        }
        break;
      default: ADD_FAILURE() << "unexpected sequence " << final;
    }
    ASSERT_TRUE(x_ >= 0 && x_ < columns_ && y_ >= 0 && y_ < rows_) << "cursor moved off the terminal";
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  Cell pen_;
  int x_ = 0, y_ = 0;
  bool wrap_ = false;
};

// The PC's colours 0-7 (black, blue, green, cyan, red, magenta, brown, grey) as ANSI colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void expectShows(const TerminalModel& t, const TextScreen& s, int frame) {
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < s.columns; ++x) {
      uint16_t cell = s.cell(x, y);
      uint8_t attr = uint8_t(cell >> 8);
      const auto& shown = t.at(x, y);
      ASSERT_EQ(shown.glyph, cp437GlyphUtf8(uint8_t(cell))) << "frame " << frame << " at " << x << "," << y;
      if (shown.erased || shown.glyph == " ") {  // a blank: only its background shows
        ASSERT_EQ(shown.bg, 40 + kAnsiOfPc[(attr >> 4) & 7]) << "frame " << frame << " at " << x << "," << y;
        continue;
      }
      ASSERT_EQ(shown.fg, (attr & 8 ? 90 : 30) + kAnsiOfPc[attr & 7]) << "frame " << frame << " at " << x << "," << y;
      ASSERT_EQ(shown.bg, 40 + kAnsiOfPc[(attr >> 4) & 7]) << "frame " << frame << " at " << x << "," << y;
      ASSERT_EQ(shown.blink, bool(attr & 0x80)) << "frame " << frame << " at " << x << "," << y;
    }
  if (!s.cursorHidden) {
    EXPECT_EQ(t.x(), s.cursorX) << "frame " << frame;
    EXPECT_EQ(t.y(), s.cursorY) << "frame " << frame;
  }
}

TEST(RendererReplay, RandomEditsShowExactlyTheScreen) {
  // At 80x25 the screen fills the terminal, so its last column and row meet the wrap and scroll
  // checks; 100x30 leaves a margin to the right and below.
  for (TerminalSize size : {TerminalSize{80, 25}, TerminalSize{100, 30}}) {
    // The fixed seed gives the same edits on each run, so a failing frame number can be
    // reproduced.
    std::mt19937 rng(7);
    TextScreen screen;
    screen.cells.assign(80 * 25, 0x0720);
    TerminalModel terminal(size.columns, size.rows);
    Renderer renderer([&](std::string_view bytes) { terminal.play(bytes); });
    for (int frame = 0; frame < 300; ++frame) {
      int edits = int(rng() % 12);
      for (int e = 0; e < edits; ++e) {
        // Runs of cells in a few attributes, so that gaps and shared attributes occur, and runs
        // of blanks long enough to be erased, some of them across a row's end.
        const bool blanks = rng() % 3 == 0;
        size_t at = rng() % screen.cells.size(), len = blanks ? 1 + rng() % 40 : 1 + rng() % 6;
        static constexpr uint8_t kAttrs[] = {0x07, 0x1F, 0x1E, 0x70, 0x8C, 0x4F};
        uint8_t attr = kAttrs[rng() % 6];
        for (size_t k = at; k < std::min(at + len, screen.cells.size()); ++k)
          screen.cells[k] = uint16_t((blanks ? ' ' : rng() % 256) | attr << 8);
      }
      screen.cursorX = int(rng() % 80);
      screen.cursorY = int(rng() % 25);
      screen.cursorHidden = rng() % 4 == 0;
      renderer.draw(screen, size);
      expectShows(terminal, screen, frame);
      // A fatal check leaves only the function it stands in. Without this line the later frames
      // would go on from a broken terminal and bury the first failure.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace pc
