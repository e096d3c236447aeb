// The MIDI byte stream parser on any bytes, as a program may send them down the cable: every
// message it reports has the shape of its kind, and no data byte is reported twice; and the
// MIDI log's account of each message is one line of text.
#include <cstdint>

#include "fuzz/support/fuzz_check.h"
#include "platform/midi/midi_log.h"
#include "platform/midi/midi_parser.h"

namespace {

// Data bytes a status byte takes.
size_t dataBytes(uint8_t status) {
  if (status < 0xC0 || (status >= 0xE0 && status < 0xF0)) return 2;
  if (status < 0xE0) return 1;
  return status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::MidiParser parser;
  size_t dataIn = 0, dataOut = 0;
  for (size_t i = 0; i < size; ++i) {
    dataIn += data[i] < 0x80;
    parser.feed(data[i], [&](pc::MidiKind kind, std::span<const uint8_t> m) {
      fuzz::check(!m.empty(), "a message has bytes");
      std::string text = pc::describeMidiMessage(kind, m);
      fuzz::check(!text.empty() && text.find('\n') == std::string::npos, "a message is told in one line");
      for (size_t j = 1; j < m.size(); ++j) dataOut += m[j] < 0x80;
      switch (kind) {
        case pc::MidiKind::Channel:
        case pc::MidiKind::Common:
          fuzz::check(m[0] >= 0x80 && m[0] != 0xF0 && m[0] < 0xF8,
                      "a channel or common message starts with its status");
          fuzz::check(m.size() == 1 + dataBytes(m[0]), "a message has its status's data bytes");
          break;
        case pc::MidiKind::RealTime:
          fuzz::check(m.size() == 1 && m[0] >= 0xF8, "a real-time message is one byte");
          break;
        case pc::MidiKind::SysEx:
          fuzz::check(m[0] == 0xF0 && m.back() == 0xF7 && m.size() >= 2, "System Exclusive from F0h to F7h");
          break;
        case pc::MidiKind::UnterminatedSysEx:
          fuzz::check(m[0] == 0xF0, "an unterminated System Exclusive starts with F0h");
          break;
        case pc::MidiKind::Stray:
          fuzz::check(m.size() == 1 && m[0] < 0x80, "a stray byte is one data byte");
          ++dataOut;
          break;
      }
      for (size_t j = 1; j < m.size(); ++j)
        if (kind != pc::MidiKind::SysEx || j + 1 < m.size())
          fuzz::check(m[j] < 0x80, "only the status is a status byte");
    });
  }
  fuzz::check(dataOut <= dataIn, "no data byte is reported twice");
  return 0;
}
