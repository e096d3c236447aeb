/*
 * Builds the whole file in memory from a recording, then writes it in one go. The track is
 * assembled first, because its chunk header needs the length in bytes. The messages must be in
 * time order, since each delta is the difference from the tick of the message before.
 */
#include "platform/midi/smf_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace pc {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

}  // namespace

void appendVariableLength(std::vector<uint8_t>& out, uint32_t v) {
  // 32 bits need up to five groups of seven. They are split off lowest first and stored in
  // reverse: 200 gives 48h, 01h and is written as 81h 48h. Zero still gives one byte.
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

std::vector<uint8_t> standardMidiFile(const MidiRecording& recording) {
  std::vector<uint8_t> track;
  appendVariableLength(track, 0);
  const uint8_t tempo[] = {0xFF, 0x51, 0x03, uint8_t(kSmfTempo >> 16), uint8_t(kSmfTempo >> 8), uint8_t(kSmfTempo)};
  track.insert(track.end(), std::begin(tempo), std::end(tempo));
  const auto& messages = recording.messages();
  Nanos origin = messages.empty() ? 0 : messages.front().time;
  uint64_t lastTick = 0;
  for (const RecordedMessage& m : messages) {
    // Rounds to the nearest tick counted from the origin, not from the last message, so rounding
    // errors do not add up: 260 us gives tick 3.
    uint64_t tick = uint64_t((m.time - origin + kSmfTickTime / 2) / kSmfTickTime);
    appendVariableLength(track, uint32_t(std::min<uint64_t>(tick - lastTick, 0x0FFFFFFF)));
    lastTick = tick;
    auto bytes = recording.bytes(m);
    switch (m.kind) {
      case MidiKind::Channel: track.insert(track.end(), bytes.begin(), bytes.end()); break;
      case MidiKind::SysEx:
      case MidiKind::UnterminatedSysEx: {
        bool addEnd = m.kind == MidiKind::UnterminatedSysEx;
        track.push_back(0xF0);
        // The length leaves out F0h and counts an added F7h: F0h 43h with no end is stored as F0h
        // 02h 43h F7h.
        appendVariableLength(track, uint32_t(bytes.size() - 1 + addEnd));
        track.insert(track.end(), bytes.begin() + 1, bytes.end());
        if (addEnd) track.push_back(0xF7);
        break;
      }
      default:
        track.push_back(0xF7);
        appendVariableLength(track, uint32_t(bytes.size()));
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
  }
  const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
  track.insert(track.end(), std::begin(end), std::end(end));

  std::vector<uint8_t> file = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(kSmfDivision >> 8), uint8_t(kSmfDivision)};
  const uint8_t trackHead[] = {'M', 'T', 'r', 'k'};
  file.insert(file.end(), std::begin(trackHead), std::end(trackHead));
  put32(file, uint32_t(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

bool writeStandardMidiFile(const std::string& path, const MidiRecording& recording, std::string& error) {
  std::vector<uint8_t> bytes = standardMidiFile(recording);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open or write leaves the stream in a failed state, so one test after the flush covers
  // them all.
  if (!f.flush()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace pc
