// Code page 437's line, block and shade characters as rectangles in a cell of 9 by 16 pixels,
// placed as the VGA's font places them (single lines one row high and two columns wide,
// double lines two such lines apart) and joined at their crossings the way its glyphs are, so
// that a picture's lines meet from cell to cell whatever font shows the rest of the text.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

inline constexpr int kGlyphWidth = 9, kGlyphHeight = 16;

struct GlyphRect {
  int x0, y0, x1, y1;  // pixels of the cell, [x0, x1) by [y0, y1)
  int coverage = 100;  // percent of the foreground colour over the background (the shades)
};

// The rectangles of B0h-DFh; empty for every other character.
std::vector<GlyphRect> boxGlyph(uint8_t c);

}  // namespace pc
