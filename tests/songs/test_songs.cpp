/*
 * Builds complete Standard MIDI Files in memory. A song function fills one TrackWriter per track,
 * in whatever order is handy; finish() sorts the events, turns ticks into deltas and returns a
 * track chunk, and standardMidiFile() puts the header before the chunks. Tempo changes go through
 * meta() like other meta events.
 */
#include "tests/songs/test_songs.h"

#include <algorithm>

#include "platform/midi/smf_writer.h"

namespace songs {

void TrackWriter::channel(uint32_t tick, std::initializer_list<uint8_t> message) { events_.push_back({tick, message}); }

void TrackWriter::sysex(uint32_t tick, std::initializer_list<uint8_t> bytesAfterF0) {
  // The length counts the closing F7h too, so the GM reset is stored as F0 05 7E 7F 09 01 F7. It
  // is written as one byte, which holds a variable-length number up to 127.
  std::vector<uint8_t> b = {0xF0, uint8_t(bytesAfterF0.size())};
  b.insert(b.end(), bytesAfterF0);
  events_.push_back({tick, b});
}

void TrackWriter::tempo(uint32_t tick, uint32_t t) {
  // Three bytes, highest first: 500000 microseconds become 07 A1 20.
  meta(tick, 0x51, std::string{char(t >> 16), char(t >> 8), char(t)});
}

void TrackWriter::meta(uint32_t tick, uint8_t type, const std::string& data) {
  std::vector<uint8_t> b = {0xFF, type, uint8_t(data.size())};
  b.insert(b.end(), data.begin(), data.end());
  events_.push_back({tick, b});
}

// Call it once per writer, with a tick no earlier than the last event: it adds End of Track to the
// stored events, and that must come out last.
std::vector<uint8_t> TrackWriter::finish(uint32_t endTick) {
  meta(endTick, 0x2F, "");
  // The sort must be stable: a Note Off given before a Note On at the same tick stays before it,
  // and End of Track, added last, stays behind events at the end tick.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::vector<uint8_t> bytes;
  uint32_t last = 0;
  uint8_t running = 0;
  for (const Event& e : events_) {
    pc::appendVariableLength(bytes, e.tick - last);
    last = e.tick;
    bool channelMessage = e.bytes[0] < 0xF0;
    // Leaves out a status equal to the one before: 90 3C 50 followed by 90 3C 00 is written as 90
    // 3C 50, then 3C 00 after its delta.
    auto from = e.bytes.begin() + (channelMessage && e.bytes[0] == running ? 1 : 0);
    bytes.insert(bytes.end(), from, e.bytes.end());
    // SysEx and meta events cancel running status, so the next channel message is written with its
    // status again.
    running = channelMessage ? e.bytes[0] : 0;
  }
  std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
  uint32_t n = uint32_t(bytes.size());
  // The chunk length is big-endian: 300 bytes give 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(n >> shift));
  chunk.insert(chunk.end(), bytes.begin(), bytes.end());
  return chunk;
}

std::vector<uint8_t> standardMidiFile(uint16_t format, uint16_t division,
                                      const std::vector<std::vector<uint8_t>>& tracks) {
  // The header's data is 6 bytes long. Format and track count are written in their low bytes only,
  // so both must stay below 256.
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks.size())};
  f.push_back(uint8_t(division >> 8));
  f.push_back(uint8_t(division));
  for (const auto& t : tracks) f.insert(f.end(), t.begin(), t.end());
  return f;
}

std::vector<uint8_t> bandSong(int rounds) {
  // A quarter is 192 ticks, a bar 768 and a round 6144.
  constexpr uint32_t q = 192, bar = 4 * q, length = 8 * bar;
  const uint32_t end = uint32_t(rounds) * length;
  TrackWriter tempo, piano, bass, drums;
  tempo.meta(0, 0x03, "Tempo map");
  tempo.meta(0, 0x58, std::string{4, 2, 24, 8});
  piano.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM system on
  piano.channel(0, {0xC0, 0x00});
  piano.channel(0, {0xB0, 0x07, 0x64});
  piano.channel(0, {0xB0, 0x0A, 0x30});  // running status
  bass.channel(0, {0xC1, 0x21});
  drums.channel(0, {0xC9, 0x00});
  for (int round = 0; round < rounds; ++round) {
    const uint32_t at = uint32_t(round) * length;
    // Each round sets 120 bpm again, since the one before ended at 150. The three stretches last
    // 12, 9 and 11 quarters: 6, 6 and 4.4 seconds.
    tempo.tempo(at, 500000);                // 120 bpm
    tempo.tempo(at + 3 * bar, 666667);      // 90 bpm
    tempo.tempo(at + 5 * bar + q, 400000);  // 150 bpm

    const uint8_t melody[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 67};
    uint32_t t = at;
    // Sixteen quarter notes played twice fill the 32 quarters of the eight bars.
    for (int half = 0; half < 2; ++half)
      for (uint8_t note : melody) {
        piano.channel(t, {0x90, note, 0x50});
        piano.channel(t + q - 12, {0x90, note, 0x00});  // Note Off as velocity 0, running status
        t += q;
      }
    piano.sysex(at + 4 * bar, {0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7});  // GS reverb
    piano.channel(at + 6 * bar, {0xE0, 0x00, 0x50});
    // Puts the bend back to its centre, 2000h, a quarter after it was raised.
    piano.channel(at + 6 * bar + q, {0xE0, 0x00, 0x40});

    for (uint32_t b = 0; b < 8; ++b) {
      uint8_t root = uint8_t(b % 2 ? 43 : 36);
      bass.channel(at + b * bar, {0x91, root, 0x60});
      bass.channel(at + b * bar + 2 * q, {0x81, root, 0x40});
      // Starts at the tick where the root ends; the Note Off is added first and so is played
      // first.
      bass.channel(at + b * bar + 2 * q, {0x91, uint8_t(root + 7), 0x60});
      bass.channel(at + b * bar + 4 * q - 6, {0x81, uint8_t(root + 7), 0x40});
    }
    bass.channel(at + 7 * bar, {0xB1, 0x07, 0x50});

    for (uint32_t beat = 0; beat < 32; ++beat) {
      uint8_t note = beat % 2 ? 38 : 36;
      drums.channel(at + beat * q, {0x99, note, 0x64});
      drums.channel(at + beat * q, {0x99, 42, 0x40});
      drums.channel(at + beat * q + q / 2, {0x89, note, 0x00});
      drums.channel(at + beat * q + q / 2, {0x89, 42, 0x00});
    }
  }
  return standardMidiFile(1, q, {tempo.finish(end), piano.finish(end), bass.finish(end), drums.finish(end)});
}

// Each of the 32 beats lasts a quarter of a second. Notes end before their voice's next chord
// begins, so the Note On messages pile up on the beat without Note Offs among them.
std::vector<uint8_t> chordSong() {
  constexpr uint32_t q = 192, beats = 32, end = beats * q;
  TrackWriter tempo, piano, bass, drums;
  tempo.tempo(0, 250000);  // 240 bpm
  piano.channel(0, {0xC0, 0x00});
  bass.channel(0, {0xC1, 0x21});
  drums.channel(0, {0xC9, 0x00});
  for (uint32_t beat = 0; beat < beats; ++beat) {
    const uint32_t t = beat * q;
    for (uint8_t note : {36, 38, 42, 46, 49}) {
      drums.channel(t, {0x99, note, 0x64});
      drums.channel(t + q / 4, {0x89, note, 0x00});
    }
    for (uint32_t half : {0u, q / 2})
      for (uint8_t note : {60, 64, 67}) {
        // The chord moves up a semitone per beat and starts over every fourth: its lowest note
        // runs 60, 61, 62, 63.
        piano.channel(t + half, {0x90, uint8_t(note + beat % 4), 0x50});
        piano.channel(t + half + q / 2 - 1, {0x90, uint8_t(note + beat % 4), 0x00});
      }
    bass.channel(t, {0x91, uint8_t(36 + beat % 4 * 2), 0x60});
    bass.channel(t + q - 8, {0x81, uint8_t(36 + beat % 4 * 2), 0x40});
  }
  return standardMidiFile(1, q, {tempo.finish(end), piano.finish(end), bass.finish(end), drums.finish(end)});
}

std::vector<uint8_t> singleTrackSong() {
  constexpr uint32_t q = 96;
  TrackWriter w;
  w.tempo(0, 600000);  // 100 bpm
  w.channel(0, {0xC0, 0x49});
  w.channel(0, {0xC1, 0x30});
  w.channel(0, {0xC2, 0x0B});
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t t = i * q;
    // Added before this beat's notes, so both precede them at the same tick. Four quarters at 0.6
    // seconds and four at 0.3 make 3.6 seconds.
    if (i == 4) {
      w.tempo(t, 300000);  // 200 bpm
      w.sysex(t, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
    }
    w.channel(t, {0x90, uint8_t(72 + i), 0x64});
    w.channel(t, {0x91, uint8_t(48 + i), 0x50});
    w.channel(t, {0x92, uint8_t(60 + i), 0x40});
    w.channel(t + q / 2, {0xB2, 0x01, uint8_t(i * 10)});
    w.channel(t + q - 1, {0x80, uint8_t(72 + i), 0x40});
    w.channel(t + q - 1, {0x81, uint8_t(48 + i), 0x40});
    w.channel(t + q - 1, {0x82, uint8_t(60 + i), 0x40});
  }
  return standardMidiFile(0, q, {w.finish(8 * q)});
}

}  // namespace songs
