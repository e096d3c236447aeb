// MPUPLAY.COM: intelligent mode against a small fake MPU-401, UART mode against the hardware
// model, and its errors.
#include "platform/programs/mpuplay.h"

#include <algorithm>
#include <fstream>

#include "platform/hw/mpu401_uart.h"
#include "platform/midi/midi_recording.h"
#include "platform/midi/smf_reader.h"
#include "platform/midi/smf_writer.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/platform/programs/fake_mpu.h"
#include "tests/songs/song_compare.h"
#include "tests/songs/test_songs.h"

namespace pc::test {
namespace {

class MpuplayTest : public DosFixture {
 protected:
  void SetUp() override {
    programs.add(mpuplayProgram());
    boot();
  }
  void writeSong(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(c.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  int mpuplay(const std::string& tail) {
    // Emptied so that the checks after a run see that run's output alone.
    console.clear();
    return dos->run("Z:\\MPUPLAY.COM", tail).value();
  }
};

StandardMidiFile parse(const std::vector<uint8_t>& bytes) {
  SmfParse p = parseStandardMidiFile(bytes);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // failed parse the caller goes on with an empty file.
  EXPECT_TRUE(p.file) << p.error;
  return p.file ? *p.file : StandardMidiFile{};
}

struct Event {
  uint64_t when;  // MPU clock, or nanoseconds
  std::vector<uint8_t> bytes;
  // Orders by time and then by bytes, so sorted lists match whatever order events due at the same
  // moment were sent in.
  friend bool operator<(const Event& a, const Event& b) {
    return std::tie(a.when, a.bytes) < std::tie(b.when, b.bytes);
  }
  friend bool operator==(const Event& a, const Event& b) = default;
};

// The channel and System Exclusive events of a file at their MPU clocks.
std::vector<Event> atClocks(const StandardMidiFile& f, uint32_t timebase) {
  // Ticks are rounded to the nearest clock by adding half a quarter note before dividing: with 480
  // ticks a quarter and timebase 192, tick 99 is (19008 + 240) / 480 = 40, where the exact value
  // is 39.6. The tick is widened to 64 bits first so that the product cannot overflow 32.
  std::vector<Event> out;
  for (const auto& track : f.tracks)
    for (const SmfEvent& e : track)
      if (e.kind == SmfEventKind::Channel || e.kind == SmfEventKind::SysEx)
        out.push_back({(uint64_t(e.tick) * timebase + f.ticksPerQuarter / 2) / f.ticksPerQuarter, e.bytes});
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(MpuplayTest, IntelligentModeAnswersRequestsWithTheSongAndTheConductorWithItsTempos) {
  struct Case {
    const char* tail;
    int fakeIrq;
    bool versionFix;
    const char* mode;
  };
  // The IRQ given to the fake is separate from the one on the command line, so the last case can
  // ask for an interrupt that never comes and must fall back to polling.
  const Case cases[] = {
      {"C:\\SONG.MID", 0, false, "polling"},
      {"/I:5 C:\\SONG.MID", 5, false, "interrupts on IRQ 5"},
      {"/i:10 /p:330 C:\\SONG.MID", 10, true, "interrupts on IRQ 10"},
      {"/I:5 C:\\SONG.MID", 0, false, "polling"},  // the MPU gives no interrupts after all
  };
  writeSong("SONG.MID", songs::bandSong());
  StandardMidiFile song = parse(songs::bandSong());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // Made anew for each case and detached at the end of the pass, so the recorded commands and
    // the ports belong to one run.
    FakeMpu mpu(m, 0x330, c.fakeIrq);
    mpu.versionFix = c.versionFix;
    ASSERT_EQ(mpuplay(c.tail), 0) << console;
    EXPECT_NE(console.find("intelligent mode (MPU-401 version 1.5, revision 1), port 330h, " + std::string(c.mode)),
              std::string::npos)
        << console;
    // Reset, version, revision, timebase 192 (C8h), tempo, track mask and conductor on must all
    // come before the start of play, 08h.
    const std::vector<uint8_t> setup = {0xFF, 0xAC, 0xAD, 0xC8, 0xE0, 0xEC, 0x8F, 0xB8, 0x08};
    ASSERT_GE(mpu.commands.size(), setup.size() + 2);
    EXPECT_TRUE(std::equal(setup.begin(), setup.end(), mpu.commands.begin()));
    EXPECT_EQ(mpu.commands[mpu.commands.size() - 2], 0x04);  // stop
    EXPECT_EQ(mpu.commands.back(), 0xFF);
    EXPECT_EQ(mpu.trackMask, 0x07);  // piano, bass, drums; the tempo map has no notes
    EXPECT_TRUE(mpu.allEndSent);
    EXPECT_TRUE(mpu.strays.empty());
    ASSERT_EQ(mpu.tempos.size(), 2u);
    // Twelve quarter notes of 192 clocks make 2304; the second change comes after 21 of them, at
    // 4032.
    EXPECT_EQ(mpu.tempos[0].clock, 3u * 4 * 192);
    EXPECT_EQ(mpu.tempos[0].bpm, 90);
    EXPECT_EQ(mpu.tempos[1].clock, 5u * 4 * 192 + 192);
    EXPECT_EQ(mpu.tempos[1].bpm, 150);
    std::vector<Event> played;
    for (auto& p : mpu.played) played.push_back({p.clock, p.bytes});
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, atClocks(song, 192));
  }
}

TEST_F(MpuplayTest, IntelligentModeScalesTicksToTheNearestTimebase) {
  writeSong("SONG0.MID", songs::singleTrackSong());
  FakeMpu mpu(m, 0x330, 0);
  ASSERT_EQ(mpuplay("C:\\SONG0.MID"), 0) << console;
  // The fourth command, after the reset and the two version queries: C4h selects 48 + 2 * 24 = 96.
  EXPECT_EQ(mpu.commands.at(3), 0xC4);  // timebase 96
  EXPECT_EQ(mpu.trackMask, 0x01);
  ASSERT_EQ(mpu.tempos.size(), 1u);
  EXPECT_EQ(mpu.tempos[0].clock, 4u * 96);
  EXPECT_EQ(mpu.tempos[0].bpm, 200);
  std::vector<Event> played;
  for (auto& p : mpu.played) played.push_back({p.clock, p.bytes});
  std::sort(played.begin(), played.end());
  EXPECT_EQ(played, atClocks(parse(songs::singleTrackSong()), 96));
}

TEST_F(MpuplayTest, UartModePlaysEveryEventOnTimeThroughTheHardwareMpu) {
  for (auto& [name, bytes] :
       {std::pair{"SONG.MID", songs::bandSong()}, std::pair{"SONG0.MID", songs::singleTrackSong()}}) {
    SCOPED_TRACE(name);
    writeSong(name, bytes);
    // Declared before the MPU that is given it, so it is destroyed after it.
    MidiRecording recording;
    Mpu401Uart mpu(m, recording, 0x330);
    ASSERT_EQ(mpuplay(std::string("/UART C:\\") + name), 0) << console;
    EXPECT_NE(console.find("UART mode, port 330h"), std::string::npos) << console;
    EXPECT_FALSE(mpu.uartMode());  // left again at the end
    // Read back through a Standard MIDI File, as --midi-out writes it.
    EXPECT_EQ(songs::compareEventByEvent(parse(bytes), parse(standardMidiFile(recording))), "");
  }
}

TEST_F(MpuplayTest, EscStopsTheMusicAndEverythingIsPutBack) {
  writeSong("SONG.MID", songs::bandSong());
  // IRQ 0 and IRQ 5 use vectors 08h and 0Dh, and port 21h holds the interrupt mask; a player that
  // left one of them changed would disturb whatever runs next.
  FarPtr timer = m.vector(0x08), irq5 = m.vector(0x0D);
  uint8_t masks = m.in(0x21);
  for (const char* tail : {"/UART C:\\SONG.MID", "/I:5 C:\\SONG.MID"}) {
    SCOPED_TRACE(tail);
    MidiRecording recording;
    Mpu401Uart hardware(m, recording, 0x330);
    std::unique_ptr<FakeMpu> fake;
    // tail[1] is the letter after the slash. The fake is put on the same ports as the hardware
    // model and, declared later, is gone before it.
    if (tail[1] == 'I') fake = std::make_unique<FakeMpu>(m, 0x330, 5);
    // Scan code 01h with character 1Bh is Esc. It is typed before the program starts, so it is
    // already waiting when play begins and fewer than 40 events get out.
    bios->keyboard().type(KeyStroke{0x011B, 0});
    EXPECT_EQ(mpuplay(tail), 0);
    EXPECT_NE(console.find("Stopped."), std::string::npos) << console;
    size_t played = fake ? fake->played.size() : recording.messages().size();
    EXPECT_GT(played, 0u);
    EXPECT_LT(played, 40u);
    EXPECT_EQ(m.vector(0x08), timer);
    EXPECT_EQ(m.vector(0x0D), irq5);
    EXPECT_EQ(m.in(0x21), masks);
    Nanos t = m.clock().now();
    m.setExhaustedGrace(kNever);
    m.idle();  // the timer runs at the BIOS's rate again: the next tick is up to 55 ms away
    EXPECT_GT(m.clock().now() - t, 2 * kMillisecond);
  }
}

TEST_F(MpuplayTest, ErrorsEndWithTheirExitCodes) {
  writeSong("SONG.MID", songs::bandSong());
  writeSong("TEXT.MID", {'h', 'e', 'l', 'l', 'o'});
  MidiFanOut nowhere;
  Mpu401Uart hardware(m, nowhere, 0x330);  // a UART-only interface
  struct Case {
    const char* tail;
    int code;
    const char* message;
  };
  // Code 1 is a bad command line, 2 an unreadable file, 3 a file that is not MIDI, 4 a missing or
  // unsuitable MPU. The model is placed at 330h, so nothing answers at 300h; /I:16 is one past IRQ
  // 15, the highest on a PC.
  const Case cases[] = {
      {"", 1, "Usage: MPUPLAY"},
      {"/X C:\\SONG.MID", 1, "Usage: MPUPLAY"},
      {"/P:33 C:\\SONG.MID", 1, "Usage: MPUPLAY"},
      {"/I:16 C:\\SONG.MID", 1, "Usage: MPUPLAY"},
      {"A.MID B.MID", 1, "Usage: MPUPLAY"},
      {"C:\\NONE.MID", 2, "MPUPLAY: cannot read C:\\NONE.MID"},
      {"C:\\TEXT.MID", 3, "MPUPLAY: C:\\TEXT.MID is not a Standard MIDI File: it has no MThd header"},
      {"/UART /P:300 C:\\SONG.MID", 4, "MPUPLAY: no MPU-401 answers at port 300h"},
      {"/P:300 C:\\SONG.MID", 4, "MPUPLAY: no MPU-401 answers at port 300h"},
      {"C:\\SONG.MID", 4, "MPUPLAY: the MPU-401 at port 330h has no intelligent mode (try /UART)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mpuplay(c.tail), c.code) << c.tail;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.tail << ": " << console;
  }
}

}  // namespace
}  // namespace pc::test
