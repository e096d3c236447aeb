// A hardware MPU-401 interface that knows UART mode only, as the MPU-401 ports of most sound
// cards do. Data port at the base (330h by default), status/command port at base + 1.
//   status bit 6: set while the interface cannot take a byte (its output FIFO is full)
//   status bit 7: set while there is no byte to read on the data port
// Commands: FFh (reset) is answered by FEh (acknowledge) on the data port, 3Fh switches to
// UART mode and is answered by FEh; any other command is answered by FEh and changes nothing.
// In UART mode data-port writes go to MIDI out, FFh leaves UART mode without an answer (as a
// Roland MPU-401 does), and other commands are ignored. Outside UART mode data-port writes
// are dropped. There is no MIDI input, and the interface raises no interrupts.
// The output FIFO holds kFifoBytes and empties at the MIDI rate; a byte written while it is
// full is lost.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hw/transmit_queue.h"
#include "platform/machine/machine.h"
#include "platform/midi/midi_sink.h"

namespace pc {

class Mpu401Uart : public PortDevice {
 public:
  static constexpr int kFifoBytes = 64;

  Mpu401Uart(Machine& m, MidiSink& midi, uint16_t port = 0x330);
  ~Mpu401Uart() override;
  Mpu401Uart(const Mpu401Uart&) = delete;
  Mpu401Uart& operator=(const Mpu401Uart&) = delete;

  uint16_t port() const { return port_; }
  bool uartMode() const { return uart_; }

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  void answer(uint8_t b);

  Machine& m_;
  MidiSink& midi_;
  uint16_t port_;
  bool uart_ = false;
  std::array<uint8_t, 4> input_{};
  uint8_t inputHead_ = 0, inputCount_ = 0;
  uint8_t lastRead_ = 0xFE;
  TransmitQueue fifo_{kMidiByteTime};
};

}  // namespace pc
