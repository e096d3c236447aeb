// Compares what was played with the song it came from, event by event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/midi/smf_reader.h"

namespace songs {

struct PlayedEvent {
  pc::Nanos time;              // from the first event
  std::vector<uint8_t> bytes;  // a channel message with its status, or a SysEx from F0h
  pc::Nanos tick;              // the file's tick length at the event
};

// The channel and System Exclusive events of a file in playing order: by time, events at
// one time in track order.
std::vector<PlayedEvent> inPlayingOrder(const pc::StandardMidiFile& file);

// Empty when `played` holds the same events as `song` in the same order, each within one of
// the song's ticks of its time; else what differs first.
std::string compareEventByEvent(const pc::StandardMidiFile& song, const pc::StandardMidiFile& played);

}  // namespace songs
