// The pellar executable as a user runs it: PELLAR installed, MPUPLAY playing a song through
// it in intelligent mode (and, without PELLAR, in UART mode straight to the hardware
// MPU-401), with the music written as a Standard MIDI File and as audio, both checked with
// Debian's timidity and sox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/midi/smf_reader.h"
#include "tests/songs/emulated_play.h"
#include "tests/songs/song_compare.h"
#include "tests/songs/test_songs.h"
#include "tests/support/host_command.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

using ordane::test::HostRun;
HostRun run(const std::string& command) { return ordane::test::runHost(command); }

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// sox's figures for a sound file: "RMS amplitude" and "Length (seconds)".
double soxStat(const fs::path& wav, const std::string& what) {
  HostRun c = run("sox '" + wav.string() + "' -n stat");
  size_t at = c.output.find(what + ":");
  if (at == std::string::npos) return -1;
  return std::atof(c.output.c_str() + at + what.size() + 1);
}

class PellarMusic : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> song = songs::bandSong();
    std::ofstream(dir / "SONG.MID", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    pellar = ordane::test::shellQuoted(ordane::test::builtExecutable("pellar").string());
  }
  ordane::test::TempDir temp{"pellar-music"};
  const fs::path& dir = temp.path();
  std::string pellar;
};

void expectAudible(const fs::path& dir, const std::string& mid, const std::string& wav) {
  // timidity plays the MIDI file; the music it makes is not silence, nor is FluidSynth's.
  HostRun t = run("timidity -c /etc/timidity/timgm6mb.cfg -Ow -o '" + (dir / "timidity.wav").string() + "' '" +
                  (dir / mid).string() + "'");
  ASSERT_EQ(t.status, 0) << t.output;
  for (const std::string& file : {std::string("timidity.wav"), wav}) {
    SCOPED_TRACE(file);
    EXPECT_GT(soxStat(dir / file, "RMS     amplitude"), 0.005);
    EXPECT_GT(soxStat(dir / file, "Length (seconds)"), 15.0);  // the song's 15 to 16 s, and the notes dying away
  }
}

TEST_F(PellarMusic, PellarPlaysASongInIntelligentModeToAMidiFileAndAudio) {
  HostRun c = run(pellar + " --drive C=" + dir.string() + " --midi-out " + (dir / "out.mid").string() + " --midi-wav " +
                  (dir / "out.wav").string() + " --then 'GAME /I:5 C:\\SONG.MID' /MPU:330 /SB:220 /IRQ:5 </dev/null");
  ASSERT_EQ(c.status, 0) << c.output;
  EXPECT_NE(c.output.find("Pellar active at port 330 IRQ 5"), std::string::npos) << c.output;
  EXPECT_NE(c.output.find("Played C:\\SONG.MID: format 1, 4 tracks, 192 ticks per quarter note; intelligent mode "
                          "(MPU-401 version 1.5, revision 1), port 330h, interrupts on IRQ 5."),
            std::string::npos)
      << c.output;

  pc::SmfParse song = pc::parseStandardMidiFile(songs::bandSong());
  pc::SmfParse out = pc::parseStandardMidiFile(readBytes(dir / "out.mid"));
  ASSERT_TRUE(out.file) << out.error;
  // The hardware MPU-401 takes every byte at once, so the clock's ticks came on time.
  EXPECT_EQ(songs::compareIntelligentMode(*song.file, songs::playedMessages(*out.file), songs::idealTick), "");
  expectAudible(dir, "out.mid", "out.wav");
}

TEST_F(PellarMusic, MpuplayInUartModeGivesAMidiFileAndAudioOfTheSong) {
  HostRun c =
      run(pellar + " --drive C=" + dir.string() + " --mpu-hw 330 --midi-out " + (dir / "out.mid").string() +
          " --midi-wav " + (dir / "out.wav").string() + " --then 'MPUPLAY /UART /P:330 C:\\SONG.MID' </dev/null");
  ASSERT_EQ(c.status, 0) << c.output;
  EXPECT_NE(c.output.find("Played C:\\SONG.MID"), std::string::npos) << c.output;

  pc::SmfParse song = pc::parseStandardMidiFile(songs::bandSong());
  pc::SmfParse out = pc::parseStandardMidiFile(readBytes(dir / "out.mid"));
  ASSERT_TRUE(out.file) << out.error;
  EXPECT_EQ(songs::compareEventByEvent(*song.file, *out.file), "");
  expectAudible(dir, "out.mid", "out.wav");
}

// One fixed gain for all rendering: the louder test song peaks near full scale without
// clipping, the other still well above a whisper.
TEST_F(PellarMusic, TheTestSongsRenderNearFullScale) {
  std::vector<uint8_t> single = songs::singleTrackSong();
  std::ofstream(dir / "SONG0.MID", std::ios::binary)
      .write(reinterpret_cast<const char*>(single.data()), std::streamsize(single.size()));
  double loudest = 0;
  for (const char* song : {"SONG", "SONG0"}) {
    SCOPED_TRACE(song);
    fs::path wav = dir / (std::string(song) + ".wav");
    HostRun c = run(pellar + " --drive C=" + dir.string() + " --midi-wav " + wav.string() +
                    " --then 'MPUPLAY /UART /P:330 C:\\" + song + ".MID' </dev/null");
    ASSERT_EQ(c.status, 0) << c.output;
    double peak = std::max(soxStat(wav, "Maximum amplitude"), -soxStat(wav, "Minimum amplitude"));
    EXPECT_GT(peak, 0.4);   // -8 dBFS
    EXPECT_LT(peak, 0.95);  // -0.45 dBFS: no sample at the limit
    loudest = std::max(loudest, peak);
  }
  EXPECT_GT(loudest, 0.8);  // -2 dBFS
}

// The README's way to get songs: make_test_songs makes the directory it is given.
TEST(MakeTestSongs, MakesItsDirectoryAndAnswersHelp) {
  ordane::test::TempDir temp{"test-songs"};
  std::string tool = ordane::test::builtExecutable("make_test_songs").string();
  fs::path dir = temp.path() / "new" / "music";
  HostRun made = run(tool + " '" + dir.string() + "'");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(readBytes(dir / "SONG.MID"), songs::bandSong());
  EXPECT_EQ(readBytes(dir / "SONG0.MID"), songs::singleTrackSong());
  HostRun help = run(tool + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: make_test_songs [DIR]"), std::string::npos) << help.output;
  EXPECT_FALSE(fs::exists("--help"));
  HostRun bad = run(tool + " -x");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find("Usage:"), std::string::npos) << bad.output;
}

}  // namespace
