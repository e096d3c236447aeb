// The Standard MIDI File writer, read back with the reader, and the reader on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/smf_reader.h"
#include "platform/midi/smf_writer.h"

namespace pc {
namespace {

void feed(MidiRecording& rec, Nanos t, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) rec.midiByte(t, b);
}

TEST(SmfWriter, WhatWasSentReadsBackEventByEventWithItsTimes) {
  MidiRecording rec;
  // Expected times below are relative to this: a message sent at t0 + 1234567 must read back at
  // 1234567 ns, give or take half a tick.
  Nanos t0 = 3 * kSecond;  // the file starts at the first message
  feed(rec, t0, {0xC0, 0x05});
  feed(rec, t0 + 1234567, {0x90, 0x3C, 0x64, 0x40, 0x50});  // running status
  feed(rec, t0 + 2 * kSecond, {0xF0, 0x41, 0x10, 0x16, 0x12, 0xF7});
  feed(rec, t0 + 2 * kSecond + 50, {0xF8});
  feed(rec, t0 + 3 * kSecond, {0xF0, 0x7E, 0x90, 0x3C, 0x00});  // cut short by a status
  feed(rec, t0 + 4 * kSecond, {0xF2, 0x01, 0x02});
  std::vector<uint8_t> file = standardMidiFile(rec);
  SmfParse p = parseStandardMidiFile(file);
  ASSERT_TRUE(p.file) << p.error;
  EXPECT_EQ(p.file->format, 0);
  EXPECT_EQ(p.file->ticksPerQuarter, kSmfDivision);
  ASSERT_EQ(p.file->tracks.size(), 1u);
  struct Expect {
    Nanos time;
    SmfEventKind kind;
    std::vector<uint8_t> bytes;
  };
  // A tempo of 07A120h = 500000 microseconds a quarter note comes first, and the end mark has the
  // time of the last message. Running status comes back with its 90h restored, F8h and F2h come
  // back as escapes, and the SysEx cut short is closed with F7h.
  const Expect expect[] = {
      {0, SmfEventKind::Meta, {0x07, 0xA1, 0x20}},
      {0, SmfEventKind::Channel, {0xC0, 0x05}},
      {1234567, SmfEventKind::Channel, {0x90, 0x3C, 0x64}},
      {1234567, SmfEventKind::Channel, {0x90, 0x40, 0x50}},
      {2 * kSecond, SmfEventKind::SysEx, {0xF0, 0x41, 0x10, 0x16, 0x12, 0xF7}},
      {2 * kSecond, SmfEventKind::Escape, {0xF8}},
      {3 * kSecond, SmfEventKind::SysEx, {0xF0, 0x7E, 0xF7}},
      {3 * kSecond, SmfEventKind::Channel, {0x90, 0x3C, 0x00}},
      {4 * kSecond, SmfEventKind::Escape, {0xF2, 0x01, 0x02}},
      {4 * kSecond, SmfEventKind::Meta, {}},
  };
  const auto& events = p.file->tracks[0];
  ASSERT_EQ(events.size(), std::size(expect));
  TempoMap tempo(*p.file);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].kind, expect[i].kind);
    EXPECT_EQ(events[i].bytes, expect[i].bytes);
    // The file stores whole ticks, so rounding to the nearest one may move a time by up to half a
    // tick.
    EXPECT_NEAR(double(tempo.timeOf(events[i].tick)), double(expect[i].time), double(kSmfTickTime / 2));
  }
  // The table compares kind and bytes only, so the type of the last meta event needs its own
  // check.
  EXPECT_EQ(events.back().metaType, kMetaEndOfTrack);
}

TEST(SmfWriter, AnEmptyRunGivesAnEmptyTrack) {
  MidiRecording rec;
  SmfParse p = parseStandardMidiFile(standardMidiFile(rec));
  ASSERT_TRUE(p.file);
  EXPECT_EQ(p.file->tracks[0].size(), 2u);  // the tempo and the end
}

std::vector<uint8_t> smf(uint16_t format, uint16_t division, std::vector<std::vector<uint8_t>> tracks) {
  // The format and the track count are written as their low bytes only, so both must stay below
  // 256.
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, uint8_t(tracks.size())};
  f.push_back(uint8_t(division >> 8));
  f.push_back(uint8_t(division));
  for (auto& t : tracks) {
    // The length is big-endian with its upper two bytes fixed at 0, which limits a track to 65535
    // bytes.
    const uint8_t head[] = {'M', 'T', 'r', 'k', 0, 0, uint8_t(t.size() >> 8), uint8_t(t.size())};
    f.insert(f.end(), std::begin(head), std::end(head));
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

TEST(SmfReader, TempoChangesOfAnyTrackMakeTheTimeOfATick) {
  // Track 1 holds the tempo: 120 bpm, from tick 96 on 60 bpm; track 2 the notes.
  auto file =
      smf(1, 96,
          {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00},
           {0x00, 0x90, 0x3C, 0x64, 0x81, 0x40, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}});
  SmfParse p = parseStandardMidiFile(file);
  ASSERT_TRUE(p.file) << p.error;
  ASSERT_EQ(p.file->tracks.size(), 2u);
  const auto& notes = p.file->tracks[1];
  ASSERT_EQ(notes.size(), 3u);
  // The delta 81h 40h is a variable-length number: 1 * 128 + 64 = 192.
  EXPECT_EQ(notes[1].tick, 192u);
  EXPECT_EQ(notes[1].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x00}));  // running status filled in
  TempoMap t(*p.file);
  // The first 96 ticks are one quarter note of 500000 microseconds; the next 96 take 0F4240h =
  // 1000000, which makes 500 + 1000 = 1500 ms at tick 192.
  EXPECT_EQ(t.timeOf(96), 500 * kMillisecond);
  EXPECT_EQ(t.timeOf(192), 1500 * kMillisecond);
  EXPECT_EQ(t.tempoAt(100), 1000000u);
  // SMPTE timing: 25 frames of 40 ticks, a millisecond each.
  auto smpte = smf(0, 0xE728, {{0x00, 0xFF, 0x2F, 0x00}});
  SmfParse s = parseStandardMidiFile(smpte);
  ASSERT_TRUE(s.file) << s.error;
  EXPECT_EQ(TempoMap(*s.file).timeOf(1000), kSecond);
}

TEST(SmfReader, DamagedFilesAreRefusedWithAReason) {
  struct Case {
    std::vector<uint8_t> file;
    const char* reason;
  };
  std::vector<uint8_t> cut = smf(0, 96, {{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}});
  // The track chunk still announces 8 bytes, but only 5 are left.
  cut.resize(cut.size() - 3);
  // The delta time case has five bytes where a variable-length number may have four; in the "cut
  // short" case 80h stands where the second data byte of the note belongs.
  const Case cases[] = {
      {{'R', 'I', 'F', 'F'}, "no MThd"},
      {smf(2, 96, {{0x00, 0xFF, 0x2F, 0x00}}), "format 2"},
      {smf(0, 0, {{0x00, 0xFF, 0x2F, 0x00}}), "division is 0"},
      {smf(1, 96, {}), "no track"},
      {cut, "past the end of the file"},
      {smf(0, 96, {{0x00, 0x3C, 0x64}}), "no running status"},
      {smf(0, 96, {{0x00, 0x90, 0x3C}}), "runs past the end of its track"},
      {smf(0, 96, {{0x00, 0x90, 0x3C, 0x80}}), "cut short"},
      {smf(0, 96, {{0x00, 0xFF, 0x51, 0x7F, 0x01}}), "meta event runs past"},
      {smf(0, 96, {{0x80, 0x80, 0x80, 0x80, 0x00}}), "delta time"},
      {smf(0, 96, {{0x00, 0xF2, 0x00, 0x00}}), "system message"},
  };
  for (const Case& c : cases) {
    SmfParse p = parseStandardMidiFile(c.file);
    EXPECT_FALSE(p.file) << c.reason;
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
  }
  // A track without End of Track ends with its chunk; chunks of other kinds are skipped.
  auto lenient = smf(0, 96, {{0x00, 0x90, 0x3C, 0x64}});
  const uint8_t other[] = {'X', 'T', 'R', 'A', 0, 0, 0, 1, 0};
  // Offset 14 is just behind the header chunk, 8 bytes of name and length plus 6 of data, so the
  // reader meets XTRA before the track.
  lenient.insert(lenient.begin() + 14, std::begin(other), std::end(other));
  SmfParse p = parseStandardMidiFile(lenient);
  ASSERT_TRUE(p.file) << p.error;
  EXPECT_EQ(p.file->tracks[0].back().metaType, kMetaEndOfTrack);
}

}  // namespace
}  // namespace pc
