/*
 * Renders a short MIDI recording to a WAV file, reads it back as raw bytes and checks its header,
 * length and loudness over time; a sound font that cannot be found must give an error naming it.
 */
#include "platform/midi/wav_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/temp_drives.h"

namespace pc {
namespace {

// Each char goes through uint8_t first, since a signed char with its top bit set would spread its
// sign into the upper bytes.
uint32_t le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(WavRender, ANoteBecomesSoundOfTheRightLength) {
  MidiRecording rec;
  for (uint8_t b : {0xC0, 0x00, 0x90, 0x45, 0x7F}) rec.midiByte(kSecond, b);
  for (uint8_t b : {0x80, 0x45, 0x00}) rec.midiByte(kSecond + 500 * kMillisecond, b);
  ordane::test::TempDir temp("wav");
  auto path = temp.path() / "note.wav";
  std::string error;
  ASSERT_TRUE(renderWav(rec, defaultSoundFont(), path.string(), error)) << error;
  std::ifstream f(path, std::ios::binary);
  std::string wav((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 24), uint32_t(kWavSampleRate));
  uint32_t data = le32(wav, 40);
  EXPECT_EQ(data, wav.size() - 44);
  // The second before the first message does not count: the sound is 500 ms of note plus the tail,
  // at 4 bytes a frame for two 16-bit channels.
  EXPECT_EQ(data, uint32_t((500 * kMillisecond + kWavTail) * kWavSampleRate / kSecond) * 4);
  // Loud while the note sounds, silent long after it.
  auto peak = [&](double from, double to) {
    int p = 0;
    // Whole frames are counted before multiplying by 4, which keeps the start on a sample
    // boundary; the range must lie inside the file, as wav[i] is not checked.
    for (size_t i = 44 + size_t(from * kWavSampleRate) * 4; i < 44 + size_t(to * kWavSampleRate) * 4; i += 2)
      p = std::max(p, std::abs(int(int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8))));
    return p;
  };
  EXPECT_GT(peak(0.05, 0.45), 1000);
  EXPECT_LT(peak(2.3, 2.5), 50);
}

TEST(WavRender, AMissingSoundFontIsAnError) {
  MidiRecording rec;
  std::string error;
  EXPECT_FALSE(
      renderWav(rec, "/nonexistent/font.sf2", (ordane::test::TempDir("wav").path() / "x.wav").string(), error));
  EXPECT_NE(error.find("/nonexistent/font.sf2"), std::string::npos);
}

}  // namespace
}  // namespace pc
