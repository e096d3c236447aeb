// Frames, drop shadows and lines that join what they cross.
#pragma once

#include <cstdint>

#include "editor/toolkit/toolkit.h"

namespace kavelo {

// Frame characters by BoxStyle 0-3: top-left, top-right, bottom-left, bottom-right,
// horizontal, vertical (code page 437).
extern const char* const BoxChars[4];
// The 40 line-drawing characters DrawLine recognises, numbered 1 to 40.
extern const char* const JunctionKey;
// Twelve rows of 41 entries: by direction, weight and position of the cell in the line.
extern const char* const JunctionTable[12];

// DrawLine flags.
inline constexpr uint8_t LineDouble = 0x01;
inline constexpr uint8_t LineVertical = 0x02;
inline constexpr uint8_t LineEndsUnjoined = 0x04;
inline constexpr uint8_t LineMiddleUnjoined = 0x08;

void DrawBox(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style);
void DrawShadow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t flags);
void DrawLine(Toolkit& tk, uint8_t x, uint8_t y, uint8_t len, uint8_t flags);

}  // namespace kavelo
