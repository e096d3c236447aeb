// Draws the PC's text screen onto an ANSI terminal. It keeps a copy of the page as last sent;
// each frame compares the whole page against it and sends only the cells that changed, with
// the shortest cursor moves, only the attribute changes and long runs of blanks erased, built
// in one buffer and written once through the sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/host/cell_style.h"

namespace pc {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

enum class CursorLook { Hidden, Underline, Block };

// The cursor a terminal should show for the screen's cursor shape and state.
CursorLook cursorLook(const TextScreen& screen);

class Renderer {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit Renderer(Sink sink) : sink_(std::move(sink)) {}

  // Brings the terminal up to `screen`. A terminal smaller than the screen gets a message
  // instead, and a full redraw once it is large enough.
  void draw(const TextScreen& screen, TerminalSize terminal);
  // The terminal's content is no longer known (it was cleared or resized): redraw everything.
  void forget();

 private:
  void drawTooSmall(const TextScreen& screen, TerminalSize terminal);
  void moveTo(int x, int y);
  void setStyle(CellStyle s);
  // Whether the cell shows right when written in the current style (a blank needs only its
  // background); the style it needs otherwise.
  bool showsInStyle(uint16_t cell, bool mono) const;
  void setStyleFor(const TextScreen& screen, int x, int y);
  void setCursor(const TextScreen& screen);
  // The cells from the cursor up to x on its row, when writing them again is shorter than a
  // cursor move: they are unchanged and in the current style.
  bool rewriteGap(const TextScreen& screen, int x, int y, size_t moveCost);
  // The number of blank cells in one style from (x, y) on that row; 0 when that cell is not
  // blank or is underlined.
  int blankRun(const TextScreen& screen, int x, int y) const;

  Sink sink_;
  std::string frame_;
  std::vector<uint16_t> sent_;
  int sentColumns_ = 0, sentRows_ = 0;
  bool sentMono_ = false;
  bool valid_ = false;
  bool tooSmallShown_ = false;
  TerminalSize tooSmallFor_;
  TerminalSize terminal_{0, 0};  // the size the page was sent for; a resize redraws it
  int x_ = -1, y_ = -1;          // the terminal's cursor; -1 when not known
  CellStyle style_;
  bool styleKnown_ = false;
  CursorLook look_ = CursorLook::Block;
  bool lookKnown_ = false;
};

}  // namespace pc
