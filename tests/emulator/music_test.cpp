// Songs played by MPUPLAY through PELLAR, in intelligent mode and in UART mode, under each
// memory manager and to each output device, compared event by event with their files.
#include <fstream>

#include "platform/programs/mpuplay.h"
#include "tests/emulator/pellar_pc.h"
#include "tests/songs/emulated_play.h"
#include "tests/songs/test_songs.h"

namespace pellar::test {
namespace {

using songs::compareIntelligentMode;
using songs::compareUartMode;
using songs::playedMessages;

using pc::FarPtr;
using pc::MemoryManagerKind;

struct Route {
  const char* name;
  MemoryManagerKind manager;
  const char* options;  // PELLAR's
  pc::Nanos byteTime;   // of the device
  bool interrupts;      // programs get MPU-401 interrupts (not with SB-MIDI output nor without a Sound Blaster)
};

const Route kRoutes[] = {
    {"QemmToMpu", MemoryManagerKind::Qemm, "/MPU:330 /SB:220 /IRQ:5", 0, true},
    {"QemmToSbMidi", MemoryManagerKind::Qemm, "/MPU:330 /SB:220 /IRQ:5 /OUTPUT:SBMIDI", pc::kMidiByteTime, false},
    {"QemmToCom1", MemoryManagerKind::Qemm, "/MPU:330 /SB:220 /IRQ:5 /OUTPUT:COM1", 260 * pc::kMicrosecond, true},
    {"Emm386ToMpu", MemoryManagerKind::Emm386, "/MPU:330 /SB:220 /IRQ:5", 0, true},
    {"Emm386ToSbMidi", MemoryManagerKind::Emm386, "/MPU:330 /SB:220 /IRQ:5 /OUTPUT:SBMIDI", pc::kMidiByteTime, false},
    {"Emm386ToCom1", MemoryManagerKind::Emm386, "/MPU:330 /SB:220 /IRQ:5 /OUTPUT:COM1", 260 * pc::kMicrosecond, true},
};
// PELLAR gives no interrupts: without a Sound Blaster, or with SB-MIDI output.
const Route kWithoutInterrupts[] = {
    {"Emm386ToMpuWithoutSb", MemoryManagerKind::Emm386, "/MPU:330", 0, false},
    {"QemmToSbMidi", MemoryManagerKind::Qemm, "/MPU:330 /SB:220 /IRQ:5 /OUTPUT:SBMIDI", pc::kMidiByteTime, false},
};

pc::StandardMidiFile parse(const std::vector<uint8_t>& bytes) {
  pc::SmfParse p = pc::parseStandardMidiFile(bytes);
  EXPECT_TRUE(p.file) << p.error;
  return p.file ? *p.file : pc::StandardMidiFile{};
}

class Music : public PellarPc, public testing::WithParamInterface<Route> {
 protected:
  static constexpr FarPtr kTickHook{0xD000, 0};  // above DOS's memory

  void SetUp() override {
    programs.add(pc::mpuplayProgram());
    programs.add(pc::mpuplayProgram("GAME.EXE"));  // a name from PELLAR's table
    boot(withManager(GetParam().manager));
    ASSERT_TRUE(install(GetParam().options));
    // Every tick of the clock, noted on its way to PELLAR's handler.
    const FarPtr rtc = m.vector(0x70);
    m.placeEntry(kTickHook, [this, rtc](pc::Regs& r) {
      ticks.push_back(m.clock().now());
      m.farCall(rtc, r);
    });
    m.setVector(0x70, kTickHook);
  }

  void play(const std::vector<uint8_t>& song, const std::string& line) {
    std::ofstream(c.path() / "SONG.MID", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    EXPECT_EQ(shell(line), 0) << console;
    EXPECT_NE(console.find("Played C:\\SONG.MID"), std::string::npos) << console;
  }
  int64_t tickAt(pc::Nanos t) const { return std::upper_bound(ticks.begin(), ticks.end(), t) - ticks.begin() - 1; }
  songs::TickAt tickAtOf() const {
    return [this](pc::Nanos t) { return tickAt(t); };
  }
  // The time a byte takes on the route's line; the hardware MPU-401's FIFO, once full,
  // empties at the MIDI rate.
  pc::Nanos wireTime() const { return GetParam().byteTime ? GetParam().byteTime : pc::kMidiByteTime; }

  std::vector<pc::Nanos> ticks;
};

INSTANTIATE_TEST_SUITE_P(Routes, Music, testing::ValuesIn(kRoutes), [](const auto& info) { return info.param.name; });

TEST_P(Music, IntelligentModePlaysTheBandSong) {
  play(songs::bandSong(), "GAME /I:5 C:\\SONG.MID");
  EXPECT_NE(console.find(GetParam().interrupts ? "interrupts on IRQ 5" : "polling"), std::string::npos) << console;
  EXPECT_EQ(compareIntelligentMode(parse(songs::bandSong()), playedMessages(midi), tickAtOf(), wireTime()), "");
}

TEST_P(Music, UartModePlaysTheBandSong) {
  play(songs::bandSong(), "MPUPLAY /UART C:\\SONG.MID");
  // The Sound Blaster takes longer per message than the player's timer period.
  const bool slowerThanTheTimer = GetParam().byteTime >= pc::kMidiByteTime;
  EXPECT_EQ(compareUartMode(parse(songs::bandSong()), playedMessages(midi), GetParam().byteTime, slowerThanTheTimer),
            "");
}

// Where PELLAR gives no interrupts the player polls, and the clock runs on while it answers
// the tracks' requests one after the other.
class MusicWithoutInterrupts : public Music {};
INSTANTIATE_TEST_SUITE_P(Routes, MusicWithoutInterrupts, testing::ValuesIn(kWithoutInterrupts),
                         [](const auto& info) { return info.param.name; });

TEST_P(MusicWithoutInterrupts, PolledTracksStayInStep) {
  const std::vector<uint8_t> song = songs::chordSong();
  play(song, "GAME /I:5 C:\\SONG.MID");
  EXPECT_NE(console.find("polling"), std::string::npos) << console;
  EXPECT_EQ(compareIntelligentMode(parse(song), playedMessages(midi), tickAtOf(), wireTime()), "");
}

// A player that polls where PELLAR gives interrupts, on one route per memory manager.
class PolledMusic : public Music {};
INSTANTIATE_TEST_SUITE_P(Routes, PolledMusic, testing::Values(kRoutes[0], kRoutes[5]),
                         [](const auto& info) { return info.param.name; });

TEST_P(PolledMusic, IntelligentModeByPollingPlaysTheSingleTrackSong) {
  play(songs::singleTrackSong(), "GAME C:\\SONG.MID");
  EXPECT_NE(console.find("polling"), std::string::npos) << console;
  EXPECT_EQ(compareIntelligentMode(parse(songs::singleTrackSong()), playedMessages(midi), tickAtOf(), wireTime()), "");
}

}  // namespace
}  // namespace pellar::test
