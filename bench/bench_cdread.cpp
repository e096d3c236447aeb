// Measures reading a CD image through TROVELLE: CDREAD READ of the whole volume to NUL, in
// the driver's 31-sector pieces, against a plain host read of the same file in blocks of the
// same size, in the same run. Each side runs several times (9, or the number given as the
// argument) and its best time counts. The last line is "driver/plain throughput ratio: X %".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cdimage/trovelle.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/programs/cdread.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kSectors = 32768;  // a 64 MiB volume
constexpr size_t kBlock = 31 * 2048;  // what one READ LONG request carries
constexpr int kDefaultRounds = 9;     // the best of more rounds stands firmer on a busy host

void writeImage(const fs::path& p) {
  std::vector<uint8_t> sector(2048);
  std::ofstream out(p, std::ios::binary);
  for (uint32_t s = 0; s < kSectors; ++s) {
    for (size_t i = 0; i < sector.size(); ++i) sector[i] = uint8_t(s * 7 + i);
    if (s == 16) {
      std::fill(sector.begin(), sector.end(), 0);
      sector[0] = 1;
      std::memcpy(sector.data() + 1, "CD001", 5);
      for (int b = 0; b < 4; ++b) sector[80 + b] = uint8_t(kSectors >> (8 * b));
    }
    out.write(reinterpret_cast<const char*>(sector.data()), std::streamsize(sector.size()));
  }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double plainRead(const fs::path& p) {
  std::vector<uint8_t> buffer(kBlock);
  auto start = Clock::now();
  int fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  size_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    total += size_t(n);
  }
  ::close(fd);
  auto t = seconds(Clock::now() - start);
  if (total != size_t(kSectors) * 2048) std::fprintf(stderr, "plain read: %zu bytes\n", total);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  fs::path dir = fs::temp_directory_path() / ("bench_cdread_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  writeImage(dir / "BIG.ISO");

  pc::ProgramRegistry programs;
  programs.add(trovelle::programInfo());
  programs.add(pc::cdreadProgram());
  pc::DosConfig config;
  config.drives['C'] = dir;
  config.programs = &programs;
  std::string console;
  config.consoleOut = [&console](std::string_view s) { console += s; };
  pc::Machine m;
  pc::Bios bios(m);
  pc::Dos dos(m, std::move(config));
  if (dos.run("Z:\\TROVELLE.EXE", "/QQ /F:BIG.ISO") != 0) {
    std::fprintf(stderr, "TROVELLE did not install\n");
    return 1;
  }

  const std::string readTail = "/D:TROV-ELL READ 0 " + std::to_string(kSectors) + " NUL";
  plainRead(dir / "BIG.ISO");  // the page cache holds the file for both sides
  double bestDriver = 1e9, bestPlain = 1e9;
  for (int round = 0; round < rounds; ++round) {
    console.clear();
    auto start = Clock::now();
    auto code = dos.run("Z:\\CDREAD.COM", readTail);
    double t = seconds(Clock::now() - start);
    if (code != 0) {
      std::fprintf(stderr, "CDREAD failed (%d): %s\n", code ? *code : -int(code.error()), console.c_str());
      return 1;
    }
    bestDriver = std::min(bestDriver, t);
    bestPlain = std::min(bestPlain, plainRead(dir / "BIG.ISO"));
  }
  fs::remove_all(dir);

  double mib = double(kSectors) * 2048 / (1024.0 * 1024.0);
  std::printf("volume: %u sectors (%.0f MiB), %zu-byte reads, best of %d\n", kSectors, mib, kBlock, rounds);
  std::printf("through the driver (CDREAD READ to NUL): %.4f s, %.0f MiB/s\n", bestDriver, mib / bestDriver);
  std::printf("plain host read:                          %.4f s, %.0f MiB/s\n", bestPlain, mib / bestPlain);
  std::printf("driver/plain throughput ratio: %.0f %%\n", 100.0 * bestPlain / bestDriver);
  return 0;
}
