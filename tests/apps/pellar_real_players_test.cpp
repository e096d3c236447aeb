// Real DOS programs driving PELLAR, as the games it was made for do: the MPU-401 players of
// tests/real in the pellar executable, under QEMM and under EMM386, with the music written
// by --midi-out and checked against the song. MPUUART.COM plays in UART mode with its own
// timer; MPUINTEL.EXE, run as GAME.EXE (a name in PELLAR's table), plays in intelligent mode
// and answers the tracks' requests from its own handler on the Sound Blaster's line, giving
// the messages that MPUPLAY gives for the same song.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/midi/smf_reader.h"
#include "platform/programs/mpuplay_song.h"
#include "tests/songs/emulated_play.h"
#include "tests/songs/player_files.h"
#include "tests/songs/test_songs.h"
#include "tests/support/host_command.h"
#include "tests/support/real_code.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

using ordane::test::HostRun;
using songs::PlayedMessage;

constexpr const char* kPellar = " /MPU:330 /SB:220 /IRQ:5";

struct Song {
  const char* name;  // of its files on C:, NAME.MID, NAME.MTL and NAME.MPT
  std::vector<uint8_t> (*make)();
};
std::vector<uint8_t> band() { return songs::bandSong(); }
// Four tracks with tempo changes and System Exclusive messages; one track, format 0, with a
// System Exclusive message and a tempo change at one time.
const Song kSongs[] = {{"BAND", band}, {"SINGLE", songs::singleTrackSong}};

pc::StandardMidiFile parsed(const std::vector<uint8_t>& bytes) {
  pc::SmfParse p = pc::parseStandardMidiFile(bytes);
  EXPECT_TRUE(p.file) << p.error;
  return p.file ? *p.file : pc::StandardMidiFile{};
}

void write(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The shortest MPU clock of a song as MPUPLAY plays it: at its timebase and fastest tempo.
pc::Nanos shortestClock(const pc::StandardMidiFile& file) {
  const pc::mpuplay::MpuSong song = pc::mpuplay::mpuSong(file);
  uint8_t bpm = song.bpm;
  for (const pc::mpuplay::TempoChange& t : song.tempoChanges) bpm = std::max(bpm, t.bpm);
  return pc::Nanos(60) * pc::kSecond / (pc::Nanos(song.timebase) * bpm);
}

// Empty when `real` holds the messages of `reference` in the same order, each within `clock`
// of its time, both timed from their first message after PELLAR's display message (the
// players' start-up takes different times); else the first that differs.
std::string compareWithReference(const std::vector<PlayedMessage>& reference, const std::vector<PlayedMessage>& real,
                                 pc::Nanos clock) {
  if (reference.size() < 2 || real.size() != reference.size())
    return std::to_string(real.size()) + " messages played, " + std::to_string(reference.size()) + " by MPUPLAY";
  for (size_t i = 0; i < real.size(); ++i) {
    if (real[i].bytes != reference[i].bytes) return "message " + std::to_string(i) + " differs from MPUPLAY's";
    if (i == 0) continue;
    const pc::Nanos off = (real[i].time - real[1].time) - (reference[i].time - reference[1].time);
    if (std::llabs(off) > clock)
      return "message " + std::to_string(i) + " is " + std::to_string(off / pc::kMicrosecond) + " us off MPUPLAY's";
  }
  return "";
}

class RealPlayers : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ordane::test::realProgram("MPUUART.COM"), dir / "MPUUART.COM");
    fs::copy_file(ordane::test::realProgram("MPUINTEL.EXE"), dir / "MPUINTEL.EXE");
    fs::copy_file(ordane::test::realProgram("MPUINTEL.EXE"), dir / "GAME.EXE");
    for (const Song& s : kSongs) {
      const std::vector<uint8_t> bytes = s.make();
      write(dir / (std::string(s.name) + ".MID"), bytes);
      write(dir / (std::string(s.name) + ".MTL"), songs::uartTimelineFile(parsed(bytes)));
      write(dir / (std::string(s.name) + ".MPT"), songs::mpuTracksFile(parsed(bytes)));
    }
  }
  // The pellar executable with `options` (host options), C: on the test's directory and
  // `line` run after PELLAR with its options `pellarTail`; the music to OUT.MID.
  HostRun run(const std::string& options, const std::string& line, const std::string& pellarTail = kPellar) {
    fs::remove(dir / "OUT.MID");
    return ordane::test::runHost(ordane::test::shellQuoted(ordane::test::builtExecutable("pellar").string()) + " " +
                                 options + " --drive C=" + dir.string() + " --midi-out " + (dir / "OUT.MID").string() +
                                 " --then '" + line + "'" + pellarTail + " </dev/null");
  }
  std::vector<PlayedMessage> played() {
    std::ifstream f(dir / "OUT.MID", std::ios::binary);
    return songs::playedMessages(parsed({std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()}));
  }

  ordane::test::TempDir temp{"real-players"};
  const fs::path& dir = temp.path();
};

struct Manager {
  const char* name;
  const char* option;
};
const Manager kManagers[] = {{"Qemm", "--memmgr qemm"}, {"Emm386", "--memmgr emm386"}};

class RealPlayersThroughPellar : public RealPlayers, public testing::WithParamInterface<Manager> {};
INSTANTIATE_TEST_SUITE_P(Managers, RealPlayersThroughPellar, testing::ValuesIn(kManagers),
                         [](const auto& info) { return info.param.name; });

TEST_P(RealPlayersThroughPellar, UartPlayerPlaysTheSongsInItsOwnTime) {
  for (const Song& s : kSongs) {
    SCOPED_TRACE(s.name);
    const std::string file = std::string("C:\\") + s.name + ".MTL";
    HostRun c = run(GetParam().option, "C:\\MPUUART.COM " + file);
    ASSERT_EQ(c.status, 0) << c.output;
    EXPECT_NE(c.output.find("Played " + file + " in UART mode, port 330h."), std::string::npos) << c.output;
    // The hardware MPU-401 behind PELLAR takes every byte at once.
    EXPECT_EQ(songs::compareUartMode(parsed(s.make()), played(), 0), "");
  }
}

TEST_P(RealPlayersThroughPellar, IntelligentPlayerAnswersTheTracksFromItsInterruptHandler) {
  for (const Song& s : kSongs) {
    SCOPED_TRACE(s.name);
    const std::string file = std::string("C:\\") + s.name + ".MPT";
    HostRun c = run(GetParam().option, "C:\\GAME.EXE /I:5 " + file);
    ASSERT_EQ(c.status, 0) << c.output;
    EXPECT_NE(c.output.find("Played " + file +
                            " in intelligent mode (MPU-401 version 1.5, revision 1), port 330h, interrupts on IRQ 5."),
              std::string::npos)
        << c.output;
    EXPECT_EQ(songs::compareIntelligentMode(parsed(s.make()), played(), songs::idealTick), "");
  }
}

TEST_P(RealPlayersThroughPellar, IntelligentPlayerGivesWhatMpuplayGives) {
  for (const Song& s : kSongs) {
    SCOPED_TRACE(s.name);
    HostRun reference = run(GetParam().option, std::string("Z:\\GAME.EXE /I:5 C:\\") + s.name + ".MID");
    ASSERT_EQ(reference.status, 0) << reference.output;
    ASSERT_NE(reference.output.find("interrupts on IRQ 5"), std::string::npos) << reference.output;
    const std::vector<PlayedMessage> mpuplay = played();
    HostRun c = run(GetParam().option, std::string("C:\\GAME.EXE /I:5 C:\\") + s.name + ".MPT");
    ASSERT_EQ(c.status, 0) << c.output;
    EXPECT_EQ(compareWithReference(mpuplay, played(), shortestClock(parsed(s.make()))), "");
  }
}

// PELLAR interrupts only the programs its table names, and only on the Sound Blaster's line.
TEST_P(RealPlayersThroughPellar, IntelligentPlayerWithoutInterruptsGivesUp) {
  for (const char* line : {"C:\\MPUINTEL.EXE /I:5 C:\\BAND.MPT", "C:\\GAME.EXE /I:7 C:\\BAND.MPT"}) {
    SCOPED_TRACE(line);
    HostRun c = run(GetParam().option, line);
    EXPECT_EQ(c.status, 4) << c.output;
    EXPECT_NE(c.output.find("MPUINTEL: no interrupt came from the MPU-401 at port 330h."), std::string::npos)
        << c.output;
  }
}

TEST_F(RealPlayers, UartPlayerDrivesTheHardwareMpuWithoutPellar) {
  HostRun c = run("--mpu-hw 330", "C:\\MPUUART.COM /P:330 C:\\BAND.MTL", "");
  ASSERT_EQ(c.status, 0) << c.output;
  std::ifstream f(dir / "OUT.MID", std::ios::binary);
  const pc::StandardMidiFile out = parsed({std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()});
  EXPECT_EQ(songs::compareEventByEvent(parsed(band()), out), "");
}

TEST_F(RealPlayers, EscStopsEitherPlayer) {
  for (const char* line : {"C:\\MPUUART.COM C:\\BAND.MTL", "C:\\GAME.EXE C:\\BAND.MPT"}) {
    SCOPED_TRACE(line);
    HostRun c = run("--keys {Esc}", line);
    EXPECT_EQ(c.status, 0) << c.output;
    EXPECT_NE(c.output.find("Stopped."), std::string::npos) << c.output;
    EXPECT_LT(played().size(), 40u) << "the song was not played";
  }
  // In intelligent mode the stop of play ends every note: All Notes Off on the 16 channels.
  const std::vector<PlayedMessage> stopped = played();
  ASSERT_GE(stopped.size(), 16u);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(stopped[stopped.size() - 16 + i].bytes, (std::vector<uint8_t>{uint8_t(0xB0 + i), 0x7B, 0x00}));
}

TEST_F(RealPlayers, PlayersRefuseWhatTheyCannotPlay) {
  for (auto [name, bytes] : {std::pair{"SHORT.MPT", songs::mpuTracksFile(parsed(band()))},
                             std::pair{"SHORT.MTL", songs::uartTimelineFile(parsed(band()))}}) {
    bytes.resize(40);  // an event runs past the end of the file
    write(dir / name, bytes);
  }
  struct Row {
    const char* options;
    const char* pellarTail;
    const char* line;
    int status;
    const char* message;
  };
  const Row rows[] = {
      {"", kPellar, "C:\\MPUUART.COM", 1, "usage: MPUUART [/P:port] file"},
      {"", kPellar, "C:\\MPUUART.COM /Q:1 C:\\BAND.MTL", 1, "usage: MPUUART"},
      {"", kPellar, "C:\\GAME.EXE /I:16 C:\\BAND.MPT", 1, "usage: MPUINTEL [/P:port] [/I:irq] file"},
      {"", kPellar, "C:\\MPUUART.COM C:\\NONE.MTL", 2, "MPUUART: cannot read C:\\NONE.MTL"},
      {"", kPellar, "C:\\MPUUART.COM C:\\BAND.MPT", 3, "MPUUART: not a MIDI timeline: C:\\BAND.MPT"},
      {"", kPellar, "C:\\GAME.EXE C:\\BAND.MID", 3, "MPUINTEL: not an MPU-401 song: C:\\BAND.MID"},
      {"", kPellar, "C:\\MPUUART.COM C:\\SHORT.MTL", 3, "MPUUART: not a MIDI timeline: C:\\SHORT.MTL"},
      {"", kPellar, "C:\\GAME.EXE C:\\SHORT.MPT", 3, "MPUINTEL: not an MPU-401 song: C:\\SHORT.MPT"},
      {"--mpu-hw none", "", "C:\\MPUUART.COM C:\\BAND.MTL", 4, "MPUUART: no MPU-401 answers at port 330h."},
      {"", kPellar, "C:\\MPUUART.COM /P:300 C:\\BAND.MTL", 4, "MPUUART: no MPU-401 answers at port 300h."},
      {"--mpu-hw 330", "", "C:\\GAME.EXE C:\\BAND.MPT", 4, "MPUINTEL: no intelligent mode at port 330h."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    HostRun c = run(row.options, row.line, row.pellarTail);
    EXPECT_EQ(c.status, row.status) << c.output;
    EXPECT_NE(c.output.find(row.message), std::string::npos) << c.output;
  }
}

}  // namespace
