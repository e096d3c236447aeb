// The text screen as a picture for people, in the 16 colours of the VGA and code page 437's
// glyphs: cells of 9 by 16 pixels as on a VGA (18 by 16 in 40-column modes, which the VGA
// shows twice as wide), blinking text as shown in its visible phase, and the cursor where the
// terminal shows one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/bios/bios.h"

namespace pc {

struct Rgb {
  uint8_t r, g, b;
};

// The VGA's default palette for the 16 colours of text mode.
inline constexpr Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

inline int pictureCellWidth(const TextScreen& s) { return s.columns <= 40 ? 18 : 9; }
inline constexpr int kPictureCellHeight = 16;

// SVG: the text as Unicode text (so that it can be searched and copied), the line, block and
// shade characters as shapes, so that they join whatever font the viewer has.
std::string screenSvg(const TextScreen& screen);

// PNG, drawn with the PC's bitmap font (kConsoleFontPath). No result, and a message in
// `error`, when the font cannot be loaded.
std::optional<std::string> screenPng(const TextScreen& screen, std::string& error);

}  // namespace pc
