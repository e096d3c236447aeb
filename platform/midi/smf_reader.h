// Reads a Standard MIDI File (format 0 or 1) into tracks of events with absolute ticks, and
// works out the time of any tick from the file's tempo changes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/clock.h"

namespace pc {

enum class SmfEventKind : uint8_t { Channel, SysEx, Escape, Meta };

struct SmfEvent {
  uint32_t tick = 0;  // from the start of the track
  SmfEventKind kind = SmfEventKind::Channel;
  uint8_t metaType = 0;
  // Channel: the message with its status byte (running status filled in). SysEx: F0h and the
  // bytes stored after it (normally ending in F7h). Escape (an F7h event): the bytes stored,
  // to be sent as they are. Meta: the event's data.
  std::vector<uint8_t> bytes;
};

inline constexpr uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kMetaTempo = 0x51;

struct StandardMidiFile {
  uint16_t format = 0;
  // Ticks per quarter note; 0 when the file counts in SMPTE frames instead.
  uint16_t ticksPerQuarter = 0;
  uint8_t framesPerSecond = 0, ticksPerFrame = 0;  // SMPTE timing (29 stands for 29.97)
  // Each track's events in file order, up to its End of Track (which is kept).
  std::vector<std::vector<SmfEvent>> tracks;
};

struct SmfParse {
  std::optional<StandardMidiFile> file;
  std::string error;  // why it is not a file that can be played
};

SmfParse parseStandardMidiFile(std::span<const uint8_t> data);

// The time of each tick: Set Tempo events of any track change the tempo from their tick on;
// it is 500000 us per quarter note before the first. Files with SMPTE timing have a fixed
// tick length.
class TempoMap {
 public:
  explicit TempoMap(const StandardMidiFile& file);
  Nanos timeOf(uint32_t tick) const;
  // The tempo in microseconds per quarter note at a tick.
  uint32_t tempoAt(uint32_t tick) const;

 private:
  struct Change {
    uint32_t tick;
    Nanos time;
    uint32_t tempo;
  };
  std::vector<Change> changes_;
  uint16_t ticksPerQuarter_;
  Nanos smpteTick_ = 0;
};

}  // namespace pc
