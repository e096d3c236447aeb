#include "platform/machine/pit.h"

#include "platform/machine/pic.h"

namespace pc {

void Timer::advance(Nanos now) {
  if (now < next_) return;
  // Requests that pile up before service collapse into one edge in the controller; skip the
  // missed periods instead of replaying them.
  Nanos p = period();
  Nanos missed = (now - next_) / p;
  last_ = next_ + missed * p;
  next_ = last_ + p;
  pic_.raiseIrq(0);
}

uint8_t Timer::in(uint16_t port) {
  if (port != 0x40) return 0xFF;
  // Counter value: counts down from the reload once per input clock.
  int64_t elapsed = (clock_.now() - last_) * kInputHz / kSecond;
  uint32_t value = uint32_t(reload_ - (elapsed % reload_));
  uint8_t b = lowByteNext_ ? uint8_t(value) : uint8_t(value >> 8);
  lowByteNext_ = !lowByteNext_;
  return b;
}

void Timer::out(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    lowByteNext_ = true;
    return;
  }
  if (port != 0x40) return;
  if (lowByteNext_) {
    pendingLow_ = value;
    lowByteNext_ = false;
    return;
  }
  lowByteNext_ = true;
  uint32_t r = uint32_t(pendingLow_) | (uint32_t(value) << 8);
  reload_ = r == 0 ? 65536 : r;
  last_ = clock_.now();
  next_ = last_ + period();
}

}  // namespace pc
