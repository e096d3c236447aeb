// Where the MIDI bytes that leave the simulated PC go. Every model with a MIDI output (the
// Sound Blaster DSP's MIDI out, the hardware MPU-401's data port, a serial port's transmitter)
// hands each byte it takes to one MidiSink, with the virtual time at which it took it. The
// host's sinks (a Standard MIDI File, the raw bytes, a readable log, rendered audio) hang
// behind a MidiFanOut and never learn which model sent a byte, so the same music played by
// different routes gives comparable files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/clock.h"

namespace pc {

class MidiSink {
 public:
  virtual ~MidiSink() = default;
  // Bytes arrive in time order, as sent: running status, real-time bytes in the middle of
  // other messages and unfinished System Exclusive messages included.
  virtual void midiByte(Nanos time, uint8_t byte) = 0;
};

// Hands every byte to each sink added, in the order they were added. With no sink it drops
// the bytes, as a MIDI port with no cable does.
class MidiFanOut : public MidiSink {
 public:
  void add(MidiSink* sink) { sinks_.push_back(sink); }
  void midiByte(Nanos time, uint8_t byte) override {
    for (MidiSink* s : sinks_) s->midiByte(time, byte);
  }

 private:
  std::vector<MidiSink*> sinks_;
};

}  // namespace pc
