// A MIDI sink that keeps every message with its time, for the files written when the run is
// over (the Standard MIDI File, the rendered audio). Messages are stored back to back in one
// byte pool, so recording costs no allocation per message beyond the pool's growth.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/midi/midi_parser.h"
#include "platform/midi/midi_sink.h"

namespace pc {

struct RecordedMessage {
  Nanos time;  // when its last byte arrived
  MidiKind kind;
  uint32_t offset, length;  // in the pool
};

class MidiRecording : public MidiSink {
 public:
  MidiRecording();

  void midiByte(Nanos time, uint8_t byte) override;

  // Stray data bytes are not kept.
  const std::vector<RecordedMessage>& messages() const { return messages_; }
  std::span<const uint8_t> bytes(const RecordedMessage& m) const {
    return std::span<const uint8_t>(pool_).subspan(m.offset, m.length);
  }

 private:
  MidiParser parser_;
  std::vector<RecordedMessage> messages_;
  std::vector<uint8_t> pool_;
};

}  // namespace pc
