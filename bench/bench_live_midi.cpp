// Measures how well live MIDI keeps time: the pellar executable beside this program plays the
// test band song through PELLAR in intelligent mode (a scripted run, held to the host clock)
// to a JACK MIDI port, on a JACK server that the benchmark starts with its dummy driver (48000
// Hz, 128-frame periods), where a client of the benchmark's own notes when each message
// arrives. Each message's place on the song's timeline is its simulated time (from
// --midi-log); it is late by how much later than that it arrived, the earliest message's
// arrival taken as on time. Each round prints the largest and the median lateness; the last
// line is "live midi: max N ms late", the largest of all rounds. Usage: bench_live_midi [ROUNDS]
// (default 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/songs/test_songs.h"
#include "tests/support/host_command.h"
#include "tests/support/sound_servers.h"
#include "tests/support/temp_drives.h"

namespace fs = std::filesystem;

namespace {

// The simulated time of each message of a --midi-log, in microseconds; stray data bytes are
// not messages and do not leave on a port.
std::vector<int64_t> loggedTimes(const fs::path& log) {
  std::ifstream in(log);
  std::vector<int64_t> times;
  for (std::string line; std::getline(in, line);) {
    if (line.find("stray data byte") != std::string::npos) continue;
    std::istringstream words(line);
    std::string seconds;
    words >> seconds;
    size_t dot = seconds.find('.');
    if (dot == std::string::npos) continue;
    times.push_back(std::stoll(seconds.substr(0, dot)) * 1000000 + std::stoll(seconds.substr(dot + 1)));
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  fs::path pellar = fs::absolute(fs::path(argv[0])).parent_path() / "pellar";
  ordane::test::JackServer server(128);
  if (!server.why().empty()) {
    std::fprintf(stderr, "bench_live_midi: %s\n", server.why().c_str());
    return 1;
  }
  ordane::test::JackMidiRecorder recorder("ordane-bench");
  if (!recorder.why().empty()) {
    std::fprintf(stderr, "bench_live_midi: %s\n", recorder.why().c_str());
    return 1;
  }
  ordane::test::TempDir dir("bench-live-midi");
  std::vector<uint8_t> song = songs::bandSong();
  std::ofstream(dir.path() / "SONG.MID", std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  double worst = 0;
  for (int round = 0; round < rounds; ++round) {
    fs::path log = dir.path() / "live.log";
    std::string command = ordane::test::shellQuoted(pellar.string()) + " --drive C=" + dir.path().string() +
                          " --midi-port " + recorder.port() + " --midi-log " + log.string() +
                          " --then 'GAME /I:5 C:\\SONG.MID' /MPU:330 /SB:220 /IRQ:5 </dev/null >/dev/null";
    ordane::test::HostRun run = ordane::test::runHost(command);
    if (run.status != 0) {
      std::fprintf(stderr, "bench_live_midi: pellar ended with %d: %s\n", run.status, run.output.c_str());
      return 1;
    }
    std::vector<int64_t> times = loggedTimes(log);
    std::vector<ordane::test::TimedMidiMessage> arrived = recorder.take();
    std::vector<ordane::test::TimedMidiMessage> thisRound(
        arrived.end() - std::ptrdiff_t(std::min(arrived.size(), times.size())), arrived.end());
    if (thisRound.size() != times.size() || times.empty()) {
      std::fprintf(stderr, "bench_live_midi: %zu messages logged, %zu arrived\n", times.size(), thisRound.size());
      return 1;
    }
    std::vector<int64_t> offsets;
    for (size_t i = 0; i < times.size(); ++i) offsets.push_back(thisRound[i].micros - times[i]);
    int64_t onTime = *std::min_element(offsets.begin(), offsets.end());
    std::vector<double> late;
    for (int64_t o : offsets) late.push_back(double(o - onTime) / 1000.0);
    std::sort(late.begin(), late.end());
    std::printf("round %d: %zu messages, max %.2f ms late, median %.2f ms\n", round + 1, late.size(), late.back(),
                late[late.size() / 2]);
    worst = std::max(worst, late.back());
  }
  std::printf("live midi: max %.2f ms late\n", worst);
  return 0;
}
