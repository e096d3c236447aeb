/*
 * Flattens a parsed MIDI file into the two binary layouts. Each function runs MPUPLAY's
 * conversion, appends the result to a byte vector in little-endian order and checks the size last.
 * Times are absolute in the timeline but differences in the track streams, whose offsets are
 * filled into a table reserved up front.
 */
#include "tests/songs/player_files.h"

#include <algorithm>
#include <stdexcept>

#include "platform/machine/pit.h"
#include "platform/programs/mpuplay_song.h"

namespace songs {

namespace {

enum Kind : uint8_t { kEnd = 0, kMessage = 1, kSysex = 2 };

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putEvent(std::vector<uint8_t>& out, uint32_t clocks, Kind kind, const std::vector<uint8_t>& bytes) {
  put32(out, clocks);
  out.push_back(kind);
  put16(out, uint32_t(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The players read their song into one segment.
void checkSize(const std::vector<uint8_t>& out) {
  // The limit lies 16 bytes below 64 KiB, so in a file that passes, each stream offset also fits
  // its 16-bit table entry.
  if (out.size() > 0xFFF0) throw std::length_error("the song is too long for a real player's file");
}

}  // namespace

std::vector<uint8_t> uartTimelineFile(const pc::StandardMidiFile& file) {
  std::vector<uint8_t> out = {'M', 'T', 'L', '1'};
  for (const pc::mpuplay::TimedBytes& e : pc::mpuplay::uartTimeline(file)) {
    // An event without bytes would read as the end mark and cut the song short.
    if (e.bytes.empty()) continue;
    // Multiplying before dividing keeps the fraction of a second: half a second gives 596591
    // clocks.
    put32(out, uint32_t(e.time * pc::Timer::kInputHz / pc::kSecond));
    put16(out, uint32_t(e.bytes.size()));
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  put32(out, 0);
  put16(out, 0);
  checkSize(out);
  return out;
}

std::vector<uint8_t> mpuTracksFile(const pc::StandardMidiFile& file) {
  const pc::mpuplay::MpuSong song = pc::mpuplay::mpuSong(file);
  const size_t tracks = song.tracks.size();
  std::vector<uint8_t> out = {'M',
                              'P',
                              'T',
                              '1',
                              song.timebaseCommand,
                              song.bpm,
                              uint8_t(tracks),
                              uint8_t(song.tempoChanges.empty() ? 0x8E : 0x8F)};
  // Room for the offsets, right behind the 8-byte header: four tracks and the conductor take 10
  // bytes, so the first stream starts at 18.
  out.resize(out.size() + 2 * (tracks + 1));
  auto startStream = [&](size_t n) {
    out[8 + 2 * n] = uint8_t(out.size());
    out[9 + 2 * n] = uint8_t(out.size() >> 8);
  };
  for (size_t n = 0; n < tracks; ++n) {
    startStream(n);
    uint32_t clock = 0;
    for (const pc::mpuplay::MpuEvent& e : song.tracks[n]) {
      std::vector<uint8_t> bytes = e.bytes;
      if (e.sysex && (bytes.empty() || bytes.back() != 0xF7)) bytes.push_back(0xF7);
      putEvent(out, e.clock - clock, e.sysex ? kSysex : kMessage, bytes);
      clock = e.clock;
    }
    // The maximum keeps the unsigned difference from wrapping when the last event lies after the
    // track's end.
    putEvent(out, std::max(song.trackEnds[n], clock) - clock, kEnd, {});
  }
  startStream(tracks);
  uint32_t clock = 0;
  for (const pc::mpuplay::TempoChange& t : song.tempoChanges) {
    putEvent(out, t.clock - clock, kMessage, {0xE0, t.bpm});
    clock = t.clock;
  }
  putEvent(out, 0, kEnd, {});
  checkSize(out);
  return out;
}

}  // namespace songs
