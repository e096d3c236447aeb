#include "platform/host/cell_style.h"

namespace pc {

CellStyle cellStyle(uint8_t attr, bool mono) {
  CellStyle s;
  s.blink = attr & 0x80;
  if (!mono) {
    s.fg = attr & 0x0F;
    s.bg = (attr >> 4) & 0x07;
    return s;
  }
  // The monochrome adapter knows normal, bright, underlined, reverse and invisible.
  switch (attr & 0x77) {
    case 0x00:
      s.fg = 0;
      s.bg = 0;
      break;
    case 0x70:
      s.fg = 0;
      s.bg = 7;
      break;
    default: s.fg = (attr & 0x08) ? 15 : 7; s.underline = (attr & 0x07) == 0x01;
  }
  return s;
}

}  // namespace pc
