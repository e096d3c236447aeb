/*
 * Passes transmitted bytes straight to the MIDI sink and models only the time they would take on
 * the line. The divisor and line control registers determine the frame time held by tx_, so each
 * write to one of them sets it again. tx_ then decides whether a byte is accepted and what the
 * line status shows.
 */
#include "platform/hw/uart16550.h"

namespace pc {

namespace {
constexpr int64_t kClockHz = 115200;  // the 1.8432 MHz crystal divided by 16
constexpr uint8_t kLsrHoldingEmpty = 0x20, kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kMsrCtsDsrDcd = 0xB0;
}  // namespace

// tx_ is set up from frameTime(), which reads divisor_ and lcr_, so those two must stay declared
// before tx_.
Uart16550::Uart16550(Machine& m, MidiSink& midi, uint16_t base) : m_(m), midi_(midi), base_(base), tx_(frameTime()) {
  m_.ports().attach(base_, uint16_t(base_ + 7), this);
}

Uart16550::~Uart16550() { m_.ports().detach(this); }

Nanos Uart16550::frameTime() const {
  // In half bits: start bit, 5-8 data bits, parity, 1 stop bit (1.5 with five data bits, 2
  // otherwise, when line control bit 2 is set).
  int dataBits = 5 + (lcr_ & 3);
  // Half bits keep the 1.5 stop bits whole. With the initial 8 data bits, no parity and divisor 12
  // this gives 18 + 2 = 20 half bits, or 20 * 12 / 230400 s, about 1.04 ms.
  int halfBits = 2 * (1 + dataBits) + ((lcr_ & 0x08) ? 2 : 0);
  halfBits += (lcr_ & 0x04) ? (dataBits == 5 ? 3 : 4) : 2;
  int64_t divisor = divisor_ ? divisor_ : 65536;
  return Nanos(halfBits * divisor * kSecond / (2 * kClockHz));
}

uint8_t Uart16550::in(uint16_t port) {
  switch (port - base_) {
    case 0: return latch() ? uint8_t(divisor_) : 0;
    case 1: return latch() ? uint8_t(divisor_ >> 8) : ier_;
    case 2: return fifo_ ? 0xC1 : 0x01;
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: {
      int pending = tx_.pending(m_.clock().now());
      return uint8_t((pending <= 1 ? kLsrHoldingEmpty : 0) | (pending == 0 ? kLsrTransmitterEmpty : 0));
    }
    case 6: return kMsrCtsDsrDcd;
    default: return scratch_;
  }
}

void Uart16550::out(uint16_t port, uint8_t value) {
  switch (port - base_) {
    case 0:
      if (latch()) {
        divisor_ = uint16_t((divisor_ & 0xFF00) | value);
        tx_.setByteTime(frameTime());
      } else if (Nanos now = m_.clock().now(); tx_.accept(now, capacity())) {
        midi_.midiByte(now, value);
      }
      return;
    case 1:
      if (latch()) {
        divisor_ = uint16_t((divisor_ & 0x00FF) | (value << 8));
        tx_.setByteTime(frameTime());
      } else {
        ier_ = value & 0x0F;
      }
      return;
    case 2: fifo_ = value & 1; return;
    case 3:
      lcr_ = value;
      tx_.setByteTime(frameTime());
      return;
    case 4: mcr_ = value & 0x1F; return;
    case 7: scratch_ = value; return;
    default: return;
  }
}

}  // namespace pc
