// The pellar executable playing live, as a user hears it: a song through PELLAR to a JACK MIDI
// port (a JACK server with its dummy driver and a client of the test's own recording what
// arrives) and to an ALSA sequencer port where the host has one; played with --audio into a
// PulseAudio null sink whose monitor sox records; and the errors of a host without these.
// What arrives is compared with --midi-out and --midi-wav of the same run.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/midi/smf_reader.h"
#include "tests/songs/test_songs.h"
#include "tests/support/host_command.h"
#include "tests/support/sound_servers.h"
#include "tests/support/temp_drives.h"

namespace live_sound {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ordane::test::HostRun;

HostRun run(const std::string& command) { return ordane::test::runHost(command); }

Bytes readBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The messages of the Standard MIDI File that --midi-out wrote, as they went down the cable.
std::vector<Bytes> messagesOf(const fs::path& smf) {
  pc::SmfParse parsed = pc::parseStandardMidiFile(readBytes(smf));
  std::vector<Bytes> messages;
  if (!parsed.file) return messages;
  for (const pc::SmfEvent& e : parsed.file->tracks.at(0))
    if (e.kind != pc::SmfEventKind::Meta) messages.push_back(e.bytes);
  return messages;
}

// sox's figure for a sound file ("Maximum amplitude", "Length (seconds)").
double soxStat(const fs::path& wav, const std::string& what, const std::string& effects = "") {
  HostRun c = run("sox '" + wav.string() + "' -n " + effects + " stat");
  size_t at = c.output.find(what + ":");
  return at == std::string::npos ? -1 : std::atof(c.output.c_str() + at + what.size() + 1);
}

// How long a sound file holds sound, from its first to its last sample above 1 % of full scale.
double soundingSeconds(const fs::path& wav) {
  return soxStat(wav, "Length (seconds)", "silence 1 0.001 1% reverse silence 1 0.001 1% reverse");
}

std::string hexOf(const Bytes& m) {
  std::string s;
  char b[4];
  for (uint8_t x : m) std::snprintf(b, sizeof b, "%02X ", x), s += b;
  return s;
}

// Where two lists of messages part, shown short; "" when they are the same.
std::string firstDifference(const std::vector<Bytes>& got, const std::vector<Bytes>& want) {
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
    return "message " + std::to_string(i) + " of " + std::to_string(got.size()) + " (" + std::to_string(want.size()) +
           " expected): " + (i < got.size() ? hexOf(got[i]) : "none") + "instead of " +
           (i < want.size() ? hexOf(want[i]) : "none");
  }
  return "";
}

class LiveSound : public testing::Test {
 protected:
  void SetUp() override {
    Bytes song = songs::singleTrackSong();  // 3.6 s: the run takes its real time
    std::ofstream(dir / "SONG0.MID", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    pellar = ordane::test::shellQuoted(ordane::test::builtExecutable("pellar").string());
  }
  // PELLAR installed, and a program that plays the song through it in intelligent mode.
  std::string throughPellar(const std::string& options) const {
    return pellar + " --drive C=" + dir.string() + " " + options +
           " --then 'GAME /I:5 C:\\SONG0.MID' /MPU:330 /SB:220 /IRQ:5 </dev/null";
  }
  ordane::test::TempDir temp{"live-sound"};
  const fs::path& dir = temp.path();
  std::string pellar;
};

TEST_F(LiveSound, ASongThroughPellarArrivesOnAJackPortAsTheMidiFileHasIt) {
  ordane::test::JackServer server;
  if (!server.why().empty()) GTEST_SKIP() << server.why();
  ordane::test::JackMidiRecorder recorder("ordane-recorder");
  ASSERT_EQ(recorder.why(), "");

  HostRun list = run(pellar + " --midi-port list");
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("JACK MIDI inputs:\n  ordane-recorder:in\n"), std::string::npos) << list.output;

  // The port by a part of its name, upper or lower case.
  HostRun c = run(throughPellar("--midi-port RECORDER:IN --midi-out " + (dir / "out.mid").string()));
  ASSERT_EQ(c.status, 0) << c.output;
  std::vector<Bytes> expected = messagesOf(dir / "out.mid");
  ASSERT_GT(expected.size(), 50u);
  std::vector<Bytes> arrived;
  int64_t last = 0;
  for (const auto& m : recorder.take()) {
    EXPECT_GE(m.micros, last);
    last = m.micros;
    arrived.push_back(m.bytes);
  }
  EXPECT_EQ(firstDifference(arrived, expected), "");
}

TEST_F(LiveSound, OthersConnectToAVirtualJackPort) {
  ordane::test::JackServer server;
  if (!server.why().empty()) GTEST_SKIP() << server.why();
  ordane::test::JackMidiRecorder recorder("ordane-recorder");
  ASSERT_EQ(recorder.why(), "");
  std::string command = throughPellar("--midi-port virtual --midi-out " + (dir / "out.mid").string());
  ordane::test::ChildProcess pc({"sh", "-c", command}, dir / "pellar.log");
  jack_status_t status;
  jack_client_t* other = jack_client_open("ordane-connector", JackNoStartServer, &status);
  ASSERT_NE(other, nullptr);
  bool connected = false;
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !connected && std::chrono::steady_clock::now() < limit;) {
    connected = jack_connect(other, "pellar:midi_out", recorder.port().c_str()) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  jack_client_close(other);
  ASSERT_TRUE(connected);
  EXPECT_EQ(pc.wait(), 0);
  std::ifstream log(dir / "pellar.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("pellar: MIDI out on JACK MIDI port pellar:midi_out\n"), std::string::npos) << text;
  // From the moment of the connection on, everything arrived.
  std::vector<Bytes> expected = messagesOf(dir / "out.mid"), arrived;
  for (const auto& m : recorder.take()) arrived.push_back(m.bytes);
  ASSERT_GT(arrived.size(), expected.size() / 2);
  ASSERT_LE(arrived.size(), expected.size());
  EXPECT_EQ(
      firstDifference(arrived, std::vector<Bytes>(expected.end() - std::ptrdiff_t(arrived.size()), expected.end())),
      "");
}

TEST_F(LiveSound, ASongThroughPellarArrivesOnAnAlsaSequencerPort) {
  ordane::test::AlsaMidiRecorder recorder;
  if (!recorder.why().empty()) GTEST_SKIP() << recorder.why();
  HostRun list = run(pellar + " --midi-port list");
  EXPECT_NE(list.output.find(recorder.address() + " "), std::string::npos) << list.output;
  std::vector<Bytes> arrived;
  std::thread listen([&] { arrived = recorder.takeUntilQuiet(3000); });
  HostRun c = run(throughPellar("--midi-port " + recorder.address() + " --midi-out " + (dir / "out.mid").string()));
  listen.join();
  ASSERT_EQ(c.status, 0) << c.output;
  EXPECT_EQ(firstDifference(arrived, messagesOf(dir / "out.mid")), "");
}

TEST_F(LiveSound, TheAudioOfASongReachesAPulseAudioSink) {
  ordane::test::PulseServer server;
  if (!server.why().empty()) GTEST_SKIP() << server.why();
  fs::path raw = dir / "live.raw", live = dir / "live.wav", rendered = dir / "rendered.wav";
  // Silence played all along, at a short latency, keeps the sink running, so that the
  // recording goes on from its start to its end.
  ordane::test::ChildProcess silence({"pacat", "--latency-msec=10", "--raw", "/dev/zero"}, dir / "pacat.log");
  ordane::test::ChildProcess recording({"parec", "--latency-msec=10", "-d", "rec.monitor", "--raw", "--format=s16le",
                                        "--rate=44100", "--channels=2", raw},
                                       dir / "parec.log");
  auto recorded = [&] {
    std::error_code ec;
    uintmax_t size = fs::file_size(raw, ec);
    return ec ? 0 : size;
  };
  for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       recorded() < 44100 * 4 / 10 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(recorded(), 44100 * 4 / 10) << "the recording did not start";
  HostRun c = run(pellar + " --drive C=" + dir.string() + " --audio pulseaudio --midi-wav " + rendered.string() +
                  " --then 'MPUPLAY /UART /P:330 C:\\SONG0.MID' </dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  recording.stop();
  ASSERT_EQ(run("sox -t raw -r 44100 -e signed -b 16 -c 2 '" + raw.string() + "' '" + live.string() + "'").status, 0);
  ASSERT_EQ(c.status, 0) << c.output;
  // The same music at the same gain: as loud as the rendered file, and as long.
  double livePeak = soxStat(live, "Maximum amplitude"), renderedPeak = soxStat(rendered, "Maximum amplitude");
  EXPECT_GT(renderedPeak, 0.5);
  EXPECT_NEAR(20 * std::log10(livePeak / renderedPeak), 0, 3) << livePeak << " " << renderedPeak;
  EXPECT_NEAR(soundingSeconds(live), soundingSeconds(rendered), 0.5);
}

// No JACK server, no sound server, no ALSA sequencer: bad command lines, named as such, before
// anything is written.
TEST_F(LiveSound, WhatIsMissingIsABadCommandLine) {
  std::string none = "JACK_DEFAULT_SERVER=ordane-none-such PULSE_SERVER=unix:/nonexistent ";
  bool noSeq = ::access("/dev/snd/seq", F_OK) != 0, noCard = ::access("/dev/snd", F_OK) != 0;
  struct Case {
    std::string options, message;
    bool applies;
  };
  const Case cases[] = {
      {"--midi-port fluid", "no JACK server is running", noSeq},
      {"--midi-port fluid", "no ALSA sequencer (/dev/snd/seq is missing)", noSeq},
      {"--midi-port virtual", "no JACK server is running", noSeq},
      {"--audio jack", "--audio jack: no JACK server is running", true},
      {"--audio alsa", "--audio alsa: no sound card (/dev/snd is missing)", noCard},
      {"--audio pulseaudio", "--audio pulseaudio: no PulseAudio or PipeWire server", true},
      {"--audio", "no PulseAudio or PipeWire server", noCard},
      {"--audio=mp3", "--audio plays through pulseaudio, pipewire, alsa or jack, not \"mp3\"", true},
  };
  for (const Case& k : cases) {
    if (!k.applies) continue;
    SCOPED_TRACE(k.options);
    HostRun c = run(none + throughPellar(k.options + " --midi-out " + (dir / "out.mid").string()));
    EXPECT_EQ(c.status, 125) << c.output;
    EXPECT_NE(c.output.find(k.message), std::string::npos) << c.output;
    EXPECT_EQ(c.output.find("Pellar"), std::string::npos) << c.output;  // nothing ran
    EXPECT_FALSE(fs::exists(dir / "out.mid"));
  }
  if (noSeq) {
    HostRun list = run(none + pellar + " --midi-port list");
    EXPECT_EQ(list.status, 125) << list.output;
    EXPECT_NE(list.output.find("(no ALSA sequencer (/dev/snd/seq is missing))"), std::string::npos) << list.output;
  }
}

}  // namespace live_sound
