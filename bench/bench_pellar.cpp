// Measures PELLAR in intelligent mode: a long song played by MPUPLAY (under a name from
// PELLAR's table, so that it gets MPU-401 interrupts and the 4096 Hz clock runs) through the
// emulator behind EMM386's port traps (QEMM's with "qemm" as the second argument) to the
// hardware MPU-401, in the stepped PC; then the same song played by the real-code player
// MPUINTEL.EXE (as GAME.EXE), whose interrupt handler and waits run on the CPU. Each round
// plays the whole song; the figure is simulated seconds of playback per real second. Rounds:
// 5 of each, or the number given as the first argument. The last lines are "pellar speed (real
// code): X x real time" and "pellar speed: X x real time", the median rounds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pellar_pc.h"
#include "emulator/pellar.h"
#include "platform/programs/mpuplay.h"
#include "platform/shell/command.h"
#include "tests/songs/player_files.h"
#include "tests/songs/test_songs.h"
#include "tests/support/real_code.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultRounds = 5;
constexpr int kSongRounds = 8;  // about two minutes of music

struct CountingSink : pc::MidiSink {
  uint64_t bytes = 0;
  void midiByte(pc::Nanos, uint8_t) override { ++bytes; }
};

struct Round {
  double simulated = 0, real = 0;
  uint64_t bytes = 0;
  uint64_t instructions = 0;  // of real code
  int exitCode = 0;
};

Round playOnce(const fs::path& dir, const pc::ProgramRegistry& programs, pc::MemoryManagerKind manager,
               const std::string& line) {
  CountingSink sink;
  PellarPc rig(dir, programs, manager, sink);
  pc::Machine& m = rig.m;
  pc::Dos& dos = rig.dos;
  Round r;
  r.exitCode = rig.installExitCode;
  if (r.exitCode != 0) return r;
  const pc::Nanos simulatedStart = m.clock().now();
  const Clock::time_point realStart = Clock::now();
  // Through the command interpreter, so that the program start passes PELLAR's INT 21h hook.
  auto played = dos.run("Z:\\COMMAND.COM", "/C " + line);
  r.real = std::chrono::duration<double>(Clock::now() - realStart).count();
  r.simulated = double(m.clock().now() - simulatedStart) / double(pc::kSecond);
  r.exitCode = played ? *played : -1;
  r.bytes = sink.bytes;
  r.instructions = m.cpu().instructions();
  return r;
}

// The median speed of the rounds of one player, each line printed; 0 when a round failed.
double playRounds(const char* player, int rounds, const fs::path& dir, const pc::ProgramRegistry& programs,
                  pc::MemoryManagerKind manager, const std::string& line, bool realCode) {
  std::vector<double> speeds;
  for (int i = 0; i < rounds; ++i) {
    Round r = playOnce(dir, programs, manager, line);
    if (r.exitCode != 0 || r.real <= 0 || realCode != (r.instructions > 0)) {
      std::fprintf(stderr, "bench_pellar: the run of %s failed (exit code %d)\n", player, r.exitCode);
      return 0;
    }
    speeds.push_back(r.simulated / r.real);
    std::printf("%s, round %d: %.1f s of music in %.3f s, %llu MIDI bytes, %llu instructions: %.0f x real time\n",
                player, i + 1, r.simulated, r.real, static_cast<unsigned long long>(r.bytes),
                static_cast<unsigned long long>(r.instructions), speeds.back());
  }
  std::sort(speeds.begin(), speeds.end());
  std::printf("%s: min %.0f, median %.0f, max %.0f\n", player, speeds.front(), speeds[speeds.size() / 2],
              speeds.back());
  return speeds[speeds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  const bool qemm = argc > 2 && std::string_view(argv[2]) == "qemm";
  const pc::MemoryManagerKind manager = qemm ? pc::MemoryManagerKind::Qemm : pc::MemoryManagerKind::Emm386;
  const fs::path dir = fs::temp_directory_path() / ("bench_pellar_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<uint8_t> song = songs::bandSong(kSongRounds);
  std::ofstream(dir / "SONG.MID", std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
  const std::vector<uint8_t> tracks = songs::mpuTracksFile(*pc::parseStandardMidiFile(song).file);
  std::ofstream(dir / "SONG.MPT", std::ios::binary)
      .write(reinterpret_cast<const char*>(tracks.data()), std::streamsize(tracks.size()));
  fs::copy_file(ordane::test::realProgram("MPUINTEL.EXE"), dir / "GAME.EXE");

  pc::ProgramRegistry programs;
  programs.add(pc::commandInterpreterProgram());
  programs.add(pellar::programInfo());
  programs.add(pc::mpuplayProgram("GAME.EXE"));

  const double native = playRounds("MPUPLAY", rounds, dir, programs, manager, "Z:\\GAME.EXE /I:5 C:\\SONG.MID", false);
  const double real =
      native > 0 ? playRounds("MPUINTEL", rounds, dir, programs, manager, "C:\\GAME.EXE /I:5 C:\\SONG.MPT", true) : 0;
  fs::remove_all(dir);
  if (native <= 0 || real <= 0) return 1;
  std::printf("pellar speed (real code): %.0f x real time\n", real);
  std::printf("pellar speed: %.0f x real time\n", native);
  return 0;
}
