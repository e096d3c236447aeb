/*
 * Keeps the low four bits last written and works out the refresh bit from the clock on each read.
 */
#include "platform/hw/port61.h"

namespace pc {

Port61::Port61(Machine& m) : m_(m) { m_.ports().attach(0x61, 0x61, this); }

Port61::~Port61() { m_.ports().detach(this); }

uint8_t Port61::in(uint16_t) {
  uint8_t refresh = (m_.clock().now() / kRefreshHalfPeriod) & 1 ? 0x10 : 0x00;
  return uint8_t((control_ & 0x0F) | refresh);
}

void Port61::out(uint16_t, uint8_t value) { control_ = value & 0x0F; }

}  // namespace pc
