/*
 * Checks the text that MidiLog writes for raw MIDI bytes. Each case sends its bytes through a
 * fresh log into a memory stream, and the resulting string is compared with the expected wording.
 * A table covers single messages by the start of their first line. Two closing checks compare
 * entire outputs, for a message cut short and for a large time stamp.
 */
#include "platform/midi/midi_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pc {
namespace {

std::string logOf(std::initializer_list<std::pair<Nanos, std::vector<uint8_t>>> input) {
  char* buf = nullptr;
  size_t len = 0;
  // The stream sets buf and len only on a flush or close, so both are read after fclose; the
  // buffer is then the caller's to free.
  std::FILE* f = open_memstream(&buf, &len);
  {
    // The inner block ends the log's life while its stream is still open.
    MidiLog log(f);
    for (auto& [t, bytes] : input)
      for (uint8_t b : bytes) log.midiByte(t, b);
  }
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(MidiLog, OneReadableLinePerMessage) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* line;
  };
  // The 01h inside the text is unprintable and is expected as a dot; the 11h before F7 must not
  // show up between the quotes.
  std::vector<uint8_t> display = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
  for (char c : std::string("    Pellar v1.9\x01    ")) display.push_back(uint8_t(c));
  display.push_back(0x11);
  display.push_back(0xF7);
  // Channels and programs are shown from 1: C1 13 is channel 2, program 20. Two-byte values come
  // low seven bits first, so E0 00 40 gives 40h * 128 = 8192. Short messages pad their hex to
  // eight columns.
  const Case cases[] = {
      {{0x90, 0x3C, 0x64}, "90 3C 64  Note On, channel 1, note 60, velocity 100"},
      {{0x8F, 0x3C, 0x00}, "8F 3C 00  Note Off, channel 16, note 60, velocity 0"},
      {{0xB3, 0x07, 0x7F}, "B3 07 7F  Control Change, channel 4, Channel Volume (7), value 127"},
      {{0xB0, 0x20, 0x01}, "B0 20 01  Control Change, channel 1, Bank Select LSB (32), value 1"},
      {{0xB0, 0x40, 0x7F}, "B0 40 7F  Control Change, channel 1, Damper Pedal (Sustain) (64), value 127"},
      {{0xB0, 0x65, 0x00}, "B0 65 00  Control Change, channel 1, Registered Parameter Number MSB (101), value 0"},
      {{0xB0, 0x03, 0x05}, "B0 03 05  Control Change, channel 1, controller 3 (undefined), value 5"},
      {{0xB0, 0x77, 0x05}, "B0 77 05  Control Change, channel 1, controller 119 (undefined), value 5"},
      {{0xB5, 0x78, 0x00}, "B5 78 00  All Sound Off, channel 6"},
      {{0xB0, 0x79, 0x00}, "B0 79 00  Reset All Controllers, channel 1"},
      {{0xB0, 0x7A, 0x00}, "B0 7A 00  Local Control Off, channel 1"},
      {{0xB0, 0x7A, 0x7F}, "B0 7A 7F  Local Control On, channel 1"},
      {{0xBF, 0x7B, 0x00}, "BF 7B 00  All Notes Off, channel 16"},
      {{0xB0, 0x7B, 0x09}, "B0 7B 09  All Notes Off, channel 1, value 9"},
      {{0xB0, 0x7C, 0x00}, "B0 7C 00  Omni Mode Off, channel 1"},
      {{0xB0, 0x7D, 0x00}, "B0 7D 00  Omni Mode On, channel 1"},
      {{0xB0, 0x7E, 0x04}, "B0 7E 04  Mono Mode On, channel 1, 4 channels"},
      {{0xB0, 0x7E, 0x00}, "B0 7E 00  Mono Mode On, channel 1, as many channels as voices"},
      {{0xB0, 0x7F, 0x00}, "B0 7F 00  Poly Mode On, channel 1"},
      {{0xC1, 0x13}, "C1 13     Program Change, channel 2, program 20 (Church Organ)"},
      {{0xC0, 0x00}, "C0 00     Program Change, channel 1, program 1 (Acoustic Grand Piano)"},
      {{0xC0, 0x7F}, "C0 7F     Program Change, channel 1, program 128 (Gunshot)"},
      {{0xC0, 0x28}, "C0 28     Program Change, channel 1, program 41 (Violin)"},
      {{0xC9, 0x10}, "C9 10     Program Change, channel 10, program 17 (a drum kit)"},
      {{0xE0, 0x00, 0x40}, "E0 00 40  Pitch Bend, channel 1, value 8192"},
      {{0xD2, 0x22}, "D2 22     Channel Pressure, channel 3, pressure 34"},
      {{0xAA, 0x3C, 0x10}, "AA 3C 10  Key Pressure, channel 11, note 60, pressure 16"},
      {{0xFC}, "FC        Stop"},
      {{0xF2, 0x00, 0x01}, "F2 00 01  Song Position 128"},
      {{0xF0, 0x43, 0x10, 0x4C, 0xF7}, "SysEx F0 43 10 4C F7"},
      {display, "MT-32 display \"    Pellar v1.9.    \""},
      {{0xF0, 0x7E, 0xF8}, "F8        Timing Clock"},  // real time inside a SysEx comes first
      {{0x3C}, "3C        stray data byte"},
  };
  for (const Case& c : cases) {
    std::string log = logOf({{1500 * kMicrosecond, c.bytes}});
    // 1500 microseconds print as 0.001500, right-aligned in twelve columns, with two spaces after:
    // 14 characters.
    EXPECT_EQ(log.substr(0, 14), "    0.001500  ") << c.line;
    // Position 0 means the line begins with the expected text; anything after it is tolerated, as
    // are later lines.
    EXPECT_EQ(log.substr(14, log.find('\n') - 14).find(c.line), 0u) << log;
  }
  // The cut-off message began at 1 s but is stamped 2 s, when the Note On's status byte ends it.
  EXPECT_EQ(logOf({{kSecond, {0xF0, 0x01}}, {2 * kSecond, {0x90, 0x3C, 0x64}}}),
            "    2.000000  SysEx (unterminated) F0 01\n"
            "    2.000000  90 3C 64  Note On, channel 1, note 60, velocity 100\n");
  // Twelve characters fill the time column exactly, leaving no padding.
  EXPECT_EQ(logOf({{12345 * kSecond + 7 * kMicrosecond, {0xFE}}}), "12345.000007  FE        Active Sensing\n");
}

}  // namespace
}  // namespace pc
