// A readable account of the MIDI stream (the host's --midi-log): one line per message, written
// as it arrives. Each line starts with the virtual time in seconds (six decimals, right
// aligned in 12 columns) and two blanks; then, for channel, system common and real-time
// messages, the bytes in hexadecimal (padded to 8 columns) and what they mean:
//        0.001000  90 3C 64  Note On, channel 1, note 60, velocity 100
//        0.500000  FC        Stop
// Controllers go by their MIDI names, the channel-mode messages (controllers 120 to 127) as
// messages of their own, programs as General MIDI numbers and names them (1 to 128):
//        0.002000  B0 07 64  Control Change, channel 1, Channel Volume (7), value 100
//        0.003000  B0 7B 00  All Notes Off, channel 1
//        0.004000  C0 13     Program Change, channel 1, program 20 (Church Organ)
// System Exclusive messages show all their bytes:
//        0.250000  SysEx F0 43 10 4C 00 00 7E 00 F7
// except a message that writes the display of a Roland MT-32 (F0h 41h dev 16h 12h, address
// 20h 00h 00h), which shows its text (bytes outside 20h-7Eh as dots):
//        0.000961  MT-32 display "    Pellar v1.9     "
// An unterminated System Exclusive message says so ("SysEx (unterminated) F0 ..."), a data
// byte with no status shows as "3C        stray data byte".
#pragma once

#include <cstdio>
#include <string>

#include "platform/midi/midi_parser.h"
#include "platform/midi/midi_sink.h"

namespace pc {

// The text of one message, without the time and the line end.
std::string describeMidiMessage(MidiKind kind, std::span<const uint8_t> bytes);

class MidiLog : public MidiSink {
 public:
  // The file stays open (and owned by the caller) while the log lives; it is flushed by
  // the caller.
  explicit MidiLog(std::FILE* out) : out_(out) {}

  void midiByte(Nanos time, uint8_t byte) override;

 private:
  std::FILE* out_;
  MidiParser parser_;
};

// The bytes as they were sent (the host's --midi-raw).
class MidiRawFile : public MidiSink {
 public:
  explicit MidiRawFile(std::FILE* out) : out_(out) {}
  void midiByte(Nanos, uint8_t byte) override { std::fputc(byte, out_); }

 private:
  std::FILE* out_;
};

}  // namespace pc
