// A 16550-style UART (COM1-COM4), as far as a MIDI interface on a serial port needs it. Ports
// from the base (3F8h for COM1):
//   +0  transmit register (write) / receive register (read, always 0); with the divisor latch
//       bit set (line control bit 7), the divisor's low byte
//   +1  interrupt enable (kept, no interrupts are raised); with the latch bit, the divisor's
//       high byte
//   +2  interrupt identification (read: 01h, C1h with the FIFOs on) / FIFO control (write,
//       bit 0 turns the 16-byte transmit FIFO on)
//   +3  line control: word length, stop bits, parity, divisor latch access
//   +4  modem control (kept)
//   +5  line status: bit 5 set when the transmit holding register (or FIFO) is empty, bit 6
//       when the transmitter is empty as well; the byte time follows the divisor (115200 /
//       divisor baud) and the frame the line control sets
//   +6  modem status: CTS, DSR and DCD on, as with a MIDI adapter attached
//   +7  scratch register
// Every byte taken by the transmit register goes to MIDI out at once; one written while the
// holding register (or the FIFO) is full is lost. Nothing is ever received.
#pragma once

#include <cstdint>

#include "platform/hw/transmit_queue.h"
#include "platform/machine/machine.h"
#include "platform/midi/midi_sink.h"

namespace pc {

class Uart16550 : public PortDevice {
 public:
  Uart16550(Machine& m, MidiSink& midi, uint16_t base);
  ~Uart16550() override;
  Uart16550(const Uart16550&) = delete;
  Uart16550& operator=(const Uart16550&) = delete;

  uint16_t base() const { return base_; }
  // The time one frame takes at the programmed rate and format.
  Nanos frameTime() const;

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  bool latch() const { return lcr_ & 0x80; }
  int capacity() const { return fifo_ ? 17 : 2; }  // the shift register and the holding place(s)

  Machine& m_;
  MidiSink& midi_;
  uint16_t base_;
  uint16_t divisor_ = 12;  // 9600 baud until programmed
  uint8_t ier_ = 0, lcr_ = 0x03, mcr_ = 0, scratch_ = 0;
  bool fifo_ = false;
  TransmitQueue tx_;
};

}  // namespace pc
