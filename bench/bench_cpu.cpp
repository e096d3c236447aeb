// Measures the CPU on real code in stepped time: a loop of register, memory and branch
// instructions run from native code with the BIOS's timer interrupt coming as usual
// ("cpu: N million instructions per second"), and a loop that polls the MPU-401's status port
// through PELLAR's trap, under EMM386 and under QEMM ("cpu port loop: N ns per trapped
// access", EMM386's). Each figure is the median of five runs, each on a fresh PC (or of the
// number of runs given as the argument: 1 for a profiler), with the min and max beside it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "bench/pellar_pc.h"
#include "emulator/pellar.h"
#include "platform/bios/bios.h"
#include "platform/shell/command.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultRuns = 5;
constexpr uint32_t kLoopPasses = 100'000'000;  // five instructions each
constexpr uint32_t kPortPolls = 2'000'000;
constexpr pc::FarPtr kCode{0x2000, 0};

// The instruction loop: sums the words of a 256-byte table as a checksum loop does.
//   mov ecx, passes / xor ax, ax / xor si, si
//   l: add ax, [si] / inc si / and si, 00FFh / dec ecx / jnz l
//   retf
std::vector<uint8_t> instructionLoop(uint32_t passes) {
  return {0x66,
          0xB9,
          uint8_t(passes),
          uint8_t(passes >> 8),
          uint8_t(passes >> 16),
          uint8_t(passes >> 24),
          0x31,
          0xC0,
          0x31,
          0xF6,
          0x03,
          0x04,
          0x46,
          0x81,
          0xE6,
          0xFF,
          0x00,
          0x66,
          0x49,
          0x75,
          0xF5,
          0xCB};
}

// The status poll: mov dx, 331h / mov ecx, polls / l: in al, dx / dec ecx / jnz l / retf
std::vector<uint8_t> portLoop(uint32_t polls) {
  return {0xBA,
          0x31,
          0x03,
          0x66,
          0xB9,
          uint8_t(polls),
          uint8_t(polls >> 8),
          uint8_t(polls >> 16),
          uint8_t(polls >> 24),
          0xEC,
          0x66,
          0x49,
          0x75,
          0xFB,
          0xCB};
}

struct NullSink : pc::MidiSink {
  void midiByte(pc::Nanos, uint8_t) override {}
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void report(const char* what, std::vector<double> v, const char* unit) {
  std::sort(v.begin(), v.end());
  std::printf("%s: min %.1f, median %.1f, max %.1f %s\n", what, v.front(), median(v), v.back(), unit);
}

// Million instructions per second of real time.
double instructionRun() {
  pc::Machine m;
  pc::Bios bios(m, pc::BiosConfig{});
  m.mem().write(kCode.linear(), instructionLoop(kLoopPasses));
  pc::Regs r;
  const uint64_t before = m.cpu().instructions();
  const Clock::time_point start = Clock::now();
  m.farCall(kCode, r);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return double(m.cpu().instructions() - before) / seconds / 1e6;
}

// Nanoseconds of real time per trapped status read, PELLAR installed under the manager.
double portRun(const fs::path& dir, const pc::ProgramRegistry& programs, pc::MemoryManagerKind manager) {
  NullSink sink;
  PellarPc rig(dir, programs, manager, sink);
  pc::Machine& m = rig.m;
  if (rig.installExitCode != 0) {
    std::fprintf(stderr, "bench_cpu: PELLAR did not install\n");
    std::exit(1);
  }
  m.mem().write(kCode.linear(), portLoop(kPortPolls));
  pc::Regs r;
  const Clock::time_point start = Clock::now();
  m.farCall(kCode, r);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kPortPolls;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  const fs::path dir = fs::temp_directory_path() / ("bench_cpu_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  pc::ProgramRegistry programs;
  programs.add(pc::commandInterpreterProgram());
  programs.add(pellar::programInfo());

  std::vector<double> mips, emm386, qemm;
  for (int i = 0; i < runs; ++i) {
    mips.push_back(instructionRun());
    emm386.push_back(portRun(dir, programs, pc::MemoryManagerKind::Emm386));
    qemm.push_back(portRun(dir, programs, pc::MemoryManagerKind::Qemm));
  }
  fs::remove_all(dir);
  report("instruction loop", mips, "million instructions per second");
  report("port loop, EMM386", emm386, "ns per trapped access");
  report("port loop, QEMM", qemm, "ns per trapped access");
  std::printf("cpu port loop (qemm): %.0f ns per trapped access\n", median(qemm));
  std::printf("cpu port loop: %.0f ns per trapped access\n", median(emm386));
  std::printf("cpu: %.0f million instructions per second\n", median(mips));
  return 0;
}
