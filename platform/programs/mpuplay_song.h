// MPUPLAY's view of a Standard MIDI File: for UART mode one timeline of MIDI byte runs at
// their times; for intelligent mode up to eight MPU play tracks in MPU clocks and the
// conductor's tempo changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/midi/smf_reader.h"

namespace pc::mpuplay {

// UART mode: what goes to the MIDI port, when. Channel messages, System Exclusive messages
// (F0h and the stored bytes) and F7h escapes (their bytes as stored), merged from all tracks
// in time order (events at the same time in track order, then file order).
struct TimedBytes {
  Nanos time;
  std::vector<uint8_t> bytes;
};
std::vector<TimedBytes> uartTimeline(const StandardMidiFile& file);

// Intelligent mode.
inline constexpr int kMpuTracks = 8;
// The MPU-401's timebases (clocks per quarter note), chosen by commands C2h to C8h.
inline constexpr uint16_t kTimebases[] = {48, 72, 96, 120, 144, 168, 192};

struct MpuEvent {
  uint32_t clock;  // MPU clocks from the start of play
  bool sysex;      // a System Exclusive message (sent through the "want to send system message" command)
  std::vector<uint8_t> bytes;
};
struct TempoChange {
  uint32_t clock;
  uint8_t bpm;
};
struct MpuSong {
  uint8_t timebaseCommand = 0xC5;  // C2h-C8h
  uint16_t timebase = 120;
  uint8_t bpm = 120;
  std::vector<std::vector<MpuEvent>> tracks;  // at most kMpuTracks, each in time order
  std::vector<uint32_t> trackEnds;            // the clock of each track's end
  std::vector<TempoChange> tempoChanges;      // after clock 0, in time order
};
// The file's tracks that hold channel or System Exclusive events go to MPU tracks 0 to 7 in
// turn (a ninth to track 0 again, merged in time order). The timebase is the MPU's nearest to
// the file's division, ticks are scaled to it; tempos become whole beats per minute (8 to
// 250). Files in SMPTE time play at 100 beats per minute of 120 clocks (5 ms a clock). F7h
// escapes are left out: only UART mode sends them.
MpuSong mpuSong(const StandardMidiFile& file);

// 60 000 000 / tempo (us per quarter note), rounded and brought into 8..250.
uint8_t beatsPerMinute(uint32_t tempo);

}  // namespace pc::mpuplay
