// Channel 0 of the 8253/8254 timer: IRQ 0 at 1193182 Hz / reload (18.2 Hz with the BIOS's
// reload of 65536). Reprogrammable through ports 40h and 43h (mode byte, low then high byte).
#pragma once

#include <cstdint>

#include "platform/machine/clock.h"
#include "platform/machine/ports.h"

namespace pc {

class InterruptControllers;

class Timer : public PortDevice, public TimedDevice {
 public:
  static constexpr int64_t kInputHz = 1193182;

  Timer(InterruptControllers& pic, const Clock& clock) : pic_(pic), clock_(clock) {}

  Nanos period() const { return Nanos(reload_) * kSecond / kInputHz; }

  Nanos nextEvent() const override { return next_; }
  void advance(Nanos now) override;

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  InterruptControllers& pic_;
  const Clock& clock_;
  uint32_t reload_ = 65536;
  Nanos last_ = 0;  // time of the last expiry
  Nanos next_ = Nanos(65536) * kSecond / kInputHz;
  bool lowByteNext_ = true;
  uint8_t pendingLow_ = 0;
};

}  // namespace pc
