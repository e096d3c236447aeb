// How a cell's attribute byte looks: its foreground and background among the 16 colours,
// blinking, underlined (the monochrome adapter's attribute 01h).
#pragma once

#include <cstdint>

namespace pc {

struct CellStyle {
  uint8_t fg = 7, bg = 0;
  bool blink = false, underline = false;
  bool operator==(const CellStyle&) const = default;
};

// Bit 7 blinks (the BIOS's default); the background has the 8 dark colours. The monochrome
// adapter knows normal, bright, underlined, reverse and invisible.
CellStyle cellStyle(uint8_t attr, bool mono);

}  // namespace pc
