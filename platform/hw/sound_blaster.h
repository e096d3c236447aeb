// The Sound Blaster's DSP, as far as programs here use it: reset, version, the interrupt test
// and MIDI output. Ports, from the base (220h by default):
//   +06h  write: reset. 1 starts it, 0 ends it; kResetDelay later the read buffer holds AAh.
//   +0Ah  read: the next byte of the read buffer (the last one again when it is empty).
//   +0Ch  write: a command or its data byte; read: bit 7 set while the DSP is busy.
//   +0Eh  read: bit 7 set while the read buffer holds a byte. Reading it acknowledges the
//         8-bit interrupt.
// Commands: E1h puts the version (major, then minor) into the read buffer; F2h raises the
// interrupt; 38h sends the next byte written to +0Ch to MIDI out. Other commands are taken
// and ignored (their parameter bytes then count as commands).
// The interrupt line stays up from F2h until the acknowledgement, so a second F2h before it
// makes no new edge at the interrupt controller. MIDI out has no buffer: the DSP stays busy
// while a byte is on the cable (320 us), and it is busy for kCommandTime after every write.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hw/transmit_queue.h"
#include "platform/machine/machine.h"
#include "platform/midi/midi_sink.h"

namespace pc {

struct SoundBlasterConfig {
  uint16_t port = 0x220;
  uint8_t irq = 5;
  uint8_t dspMajor = 4;  // 4.05: a Sound Blaster 16
  uint8_t dspMinor = 5;
};

class SoundBlaster : public PortDevice {
 public:
  static constexpr Nanos kResetDelay = 100 * kMicrosecond;
  static constexpr Nanos kCommandTime = 3 * kMicrosecond;

  SoundBlaster(Machine& m, MidiSink& midi, SoundBlasterConfig config);
  ~SoundBlaster() override;
  SoundBlaster(const SoundBlaster&) = delete;
  SoundBlaster& operator=(const SoundBlaster&) = delete;

  const SoundBlasterConfig& config() const { return config_; }
  bool interruptRaised() const { return irqUp_; }

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  void settle(Nanos now);
  void push(uint8_t b);
  void command(uint8_t c);

  Machine& m_;
  MidiSink& midi_;
  SoundBlasterConfig config_;
  std::array<uint8_t, 8> readBuffer_{};
  uint8_t readHead_ = 0, readCount_ = 0;
  uint8_t lastRead_ = 0xFF;
  bool inReset_ = false;
  Nanos answerAt_ = -1;  // when the reset's AAh arrives; -1: none on its way
  Nanos busyUntil_ = 0;
  TransmitQueue midiOut_{kMidiByteTime};
  bool midiByteNext_ = false;
  bool irqUp_ = false;
};

}  // namespace pc
