// A MIDI sink that keeps what it got, for the models' tests.
#pragma once

#include <vector>

#include "platform/midi/midi_sink.h"

namespace pc::testing {

struct MidiCapture : MidiSink {
  struct Byte {
    Nanos time;
    uint8_t value;
  };
  std::vector<Byte> got;
  void midiByte(Nanos time, uint8_t byte) override { got.push_back({time, byte}); }
  std::vector<uint8_t> values() const {
    std::vector<uint8_t> v;
    for (const Byte& b : got) v.push_back(b.value);
    return v;
  }
};

}  // namespace pc::testing
