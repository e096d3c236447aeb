/*
 * Passes each byte to the parser and appends each finished message to the pool, whose size before
 * the append is the message's offset.
 */
#include "platform/midi/midi_recording.h"

namespace pc {

MidiRecording::MidiRecording() {
  messages_.reserve(4096);
  pool_.reserve(16384);
}

void MidiRecording::midiByte(Nanos time, uint8_t byte) {
  parser_.feed(byte, [&](MidiKind kind, std::span<const uint8_t> bytes) {
    if (kind == MidiKind::Stray) return;
    messages_.push_back({time, kind, uint32_t(pool_.size()), uint32_t(bytes.size())});
    pool_.insert(pool_.end(), bytes.begin(), bytes.end());
  });
}

}  // namespace pc
