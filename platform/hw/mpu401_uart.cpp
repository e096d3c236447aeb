/*
 * Bytes written to the data port in UART mode reach the MIDI sink at once, stamped with the
 * current time; fifo_ only works out whether a real interface would still have had room.
 * Acknowledgements take the opposite way, through a small ring that data-port reads empty.
 */
#include "platform/hw/mpu401_uart.h"

namespace pc {

namespace {
constexpr uint8_t kAck = 0xFE, kCmdReset = 0xFF, kCmdUart = 0x3F;
constexpr uint8_t kStatusOutputFull = 0x40, kStatusInputEmpty = 0x80;
}  // namespace

Mpu401Uart::Mpu401Uart(Machine& m, MidiSink& midi, uint16_t port) : m_(m), midi_(midi), port_(port) {
  m_.ports().attach(port_, uint16_t(port_ + 1), this);
}

Mpu401Uart::~Mpu401Uart() { m_.ports().detach(this); }

// When all four places hold unread bytes the new one is dropped, so older acknowledgements are
// never overwritten.
void Mpu401Uart::answer(uint8_t b) {
  if (inputCount_ == input_.size()) return;
  input_[(inputHead_ + inputCount_) % input_.size()] = b;
  ++inputCount_;
}

uint8_t Mpu401Uart::in(uint16_t port) {
  if (port == port_ + 1) {
    uint8_t status = 0x3F;
    if (fifo_.pending(m_.clock().now()) >= kFifoBytes) status |= kStatusOutputFull;
    if (inputCount_ == 0) status |= kStatusInputEmpty;
    return status;
  }
  if (inputCount_) {
    lastRead_ = input_[inputHead_];
    inputHead_ = uint8_t((inputHead_ + 1) % input_.size());
    --inputCount_;
  }
  return lastRead_;
}

void Mpu401Uart::out(uint16_t port, uint8_t value) {
  Nanos now = m_.clock().now();
  if (port == port_) {
    if (uart_ && fifo_.accept(now, kFifoBytes)) midi_.midiByte(now, value);
    return;
  }
  if (uart_) {
    if (value == kCmdReset) uart_ = false;
    return;
  }
  if (value == kCmdReset) inputCount_ = 0;
  if (value == kCmdUart) uart_ = true;
  answer(kAck);
}

}  // namespace pc
