// System control port B (61h). Bit 4 is the memory-refresh toggle, which changes every 15 us
// of virtual time and so serves as a short time base; bits 0-3 (timer 2 gate, speaker data,
// parity and channel check enables) read back what was written.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

class Port61 : public PortDevice {
 public:
  static constexpr Nanos kRefreshHalfPeriod = 15 * kMicrosecond;

  explicit Port61(Machine& m);
  ~Port61() override;
  Port61(const Port61&) = delete;
  Port61& operator=(const Port61&) = delete;

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  Machine& m_;
  uint8_t control_ = 0;
};

}  // namespace pc
