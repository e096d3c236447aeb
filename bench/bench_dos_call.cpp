// Measures the fixed cost of a DOS call: INT 21h from a program to a function that does next
// to nothing (AH=19h, get the current drive), through the vector table, the kernel's entry,
// its dispatch and back, and the handle calls a line reader makes most (AH=3Fh reads of a few
// bytes from a file's read-ahead, AH=42h seeks). Each on a fresh PC and DOS; min/median/max of
// five runs (or the number given as the argument: 1 for a profiler). The last line is "fixed
// INT 21h path: X ns".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCalls = 1'000'000;

struct Timings {
  double getDrive = 0, read = 0, seek = 0;  // ns per call
};

struct CallProgram : pc::Program {
  explicit CallProgram(Timings& t) : out(t) {}
  int main(pc::Machine& m, pc::Regs& entry) override {
    auto time = [&](pc::Regs r) {
      auto t0 = Clock::now();
      for (int i = 0; i < kCalls; ++i) {
        pc::Regs call = r;
        m.intr(0x21, call);
      }
      return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kCalls;
    };
    pc::Regs drive;
    drive.ah = 0x19;
    out.getDrive = time(drive);
    m.mem().writez(pc::FarPtr(entry.ds, 0x200), "C:\\DATA.TXT");
    pc::Regs open;
    open.ax = 0x3D00;
    open.ds = entry.ds;
    open.dx = 0x200;
    m.intr(0x21, open);
    pc::Regs read;
    read.ah = 0x3F;
    read.bx = open.ax;
    read.cx = 16;
    read.ds = entry.ds;
    read.dx = 0x300;
    pc::Regs seek;
    seek.ax = 0x4200;
    seek.bx = open.ax;
    pc::Regs away = seek;
    away.dx = 100;
    m.intr(0x21, away);  // then every read from the start: the read-ahead answers
    auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      pc::Regs r = read;
      m.intr(0x21, r);
      pc::Regs s = seek;
      m.intr(0x21, s);
    }
    double both = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kCalls;
    out.seek = time(seek);
    out.read = both - out.seek;
    return 0;
  }
  Timings& out;
};

Timings Run(const fs::path& dir) {
  Timings t;
  pc::Machine m;
  pc::Bios bios(m);
  pc::ProgramRegistry registry;
  registry.add({"CALLS.EXE", 0, [&t] { return std::make_unique<CallProgram>(t); }});
  pc::DosConfig cfg;
  cfg.drives['C'] = dir;
  cfg.programs = &registry;
  cfg.consoleOut = [](std::string_view) {};
  pc::Dos dos(m, cfg);
  dos.run("C:\\CALLS.EXE", "", registry.find("CALLS.EXE"));
  return t;
}

void Show(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%s (min/median/max of %zu): %.1f / %.1f / %.1f ns\n", what, v.size(), v.front(), v[v.size() / 2],
              v.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("dos-call-bench-" + std::to_string(rd()));
  fs::create_directories(dir);
  std::ofstream(dir / "DATA.TXT") << std::string(4096, 'x');
  std::vector<double> drive, read, seek;
  for (int i = 0; i < runs; ++i) {
    Timings t = Run(dir);
    drive.push_back(t.getDrive);
    read.push_back(t.read);
    seek.push_back(t.seek);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  Show("read of 16 bytes (AH=3Fh)", read);
  Show("seek (AH=42h)", seek);
  Show("get the current drive (AH=19h)", drive);
  std::sort(drive.begin(), drive.end());
  std::printf("fixed INT 21h path: %.1f ns\n", drive[drive.size() / 2]);
  return 0;
}
