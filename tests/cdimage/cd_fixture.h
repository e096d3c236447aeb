// A simulated PC with BIOS and DOS, C: on a temporary host directory, TROVELLE and CDREAD on
// Z:, and the ways a test reaches an installed driver: its header through the device chain,
// and requests built in a scratch segment and sent to its strategy and interrupt routines.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cdimage/trovelle.h"
#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/layout.h"
#include "platform/programs/cdread.h"
#include "tests/support/temp_drives.h"

namespace trovelle::test {

namespace fs = std::filesystem;
using pc::FarPtr;
using pc::Regs;

using ordane::test::TempDir;

inline void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The byte at `offset` of the synthetic images: different in every sector and position.
inline uint8_t patternByte(uint64_t offset) { return uint8_t((offset / 2048) * 7 + (offset % 2048) * 13 + 1); }

// An image of `sectors` sectors with a volume descriptor at sector 16 naming `volumeSectors`
// (ISO 9660: "CD001" at byte 1; High Sierra: "CDROM" at byte 9) and patterned data elsewhere;
// `extraBytes` more (or fewer, when negative) than the sectors.
inline std::vector<uint8_t> syntheticImage(uint32_t sectors, uint32_t volumeSectors, bool highSierra = false,
                                           int64_t extraBytes = 0) {
  std::vector<uint8_t> img(size_t(int64_t(sectors) * 2048 + extraBytes));
  for (size_t i = 0; i < img.size(); ++i) img[i] = patternByte(i);
  if (img.size() >= 17 * 2048) {
    uint8_t* d = img.data() + 16 * 2048;
    std::fill(d, d + 2048, 0);
    size_t id = highSierra ? 9 : 1, size = highSierra ? 88 : 80;
    d[id - 1] = 1;
    std::memcpy(d + id, highSierra ? "CDROM" : "CD001", 5);
    for (int b = 0; b < 4; ++b) d[size + b] = uint8_t(volumeSectors >> (8 * b));
  }
  return img;
}

class CdFixture : public ::testing::Test {
 protected:
  // A scratch segment high in free memory for request headers and buffers.
  static constexpr uint16_t kScratchSeg = 0x8000;
  static constexpr FarPtr kRequest{kScratchSeg, 0x0000};
  static constexpr FarPtr kControl{kScratchSeg, 0x0040};
  static constexpr FarPtr kBuffer{0x9000, 0x0000};

  void boot(uint16_t version = 0x1606) {
    programs.add(programInfo());
    programs.add(pc::cdreadProgram());
    pc::DosConfig config;
    config.version = version;
    config.drives['C'] = c.path();
    config.programs = &programs;
    config.consoleOut = [this](std::string_view s) { console += s; };
    bios = std::make_unique<pc::Bios>(m);
    dos = std::make_unique<pc::Dos>(m, std::move(config));
  }

  // Runs a program of Z: with this command tail; its exit code. `console` holds its output.
  int run(const std::string& program, const std::string& tail) {
    console.clear();
    return dos->run("Z:\\" + program, tail).value();
  }
  int trovelle(const std::string& tail) { return run("TROVELLE.EXE", tail); }
  int cdread(const std::string& tail) { return run("CDREAD.COM", tail); }

  fs::path host(const std::string& name) const { return c.path() / name; }

  FarPtr nulHeader() {
    Regs r;
    r.ah = 0x52;
    r = pc::dosCall(m, r);
    return FarPtr(r.es, uint16_t(r.bx + 0x22));
  }

  // The first device in the chain named "TROV-ELL"; a null pointer when there is none.
  FarPtr findDriver() {
    FarPtr d = m.mem().rfar(nulHeader());
    for (int i = 0; i < 100 && d.off != 0xFFFF; ++i) {
      if (m.mem().readz(d + 0x0A, 8) == "TROV-ELL") return d;
      d = m.mem().rfar(d);
    }
    return FarPtr();
  }

  // Sends the request at kRequest to the driver; the status word.
  uint16_t send(FarPtr driver) {
    Regs r;
    r.es = kRequest.seg;
    r.bx = kRequest.off;
    m.farCall(FarPtr(driver.seg, m.mem().rw(driver + 0x06)), r);
    Regs i;
    m.farCall(FarPtr(driver.seg, m.mem().rw(driver + 0x08)), i);
    return m.mem().rw(kRequest + 0x03);
  }

  void newRequest(uint8_t unit, uint8_t command) {
    m.mem().fill(kRequest.linear(), 0x40, 0);
    m.mem().wb(kRequest, 0x1B);
    m.mem().wb(kRequest + 1, unit);
    m.mem().wb(kRequest + 2, command);
  }

  uint16_t ioctl(FarPtr driver, uint8_t unit, uint8_t code) {
    newRequest(unit, 3);
    m.mem().fill(kControl.linear(), 0x20, 0xEE);
    m.mem().wb(kControl, code);
    m.mem().wfar(kRequest + 0x0E, kControl);
    return send(driver);
  }

  uint16_t readLong(FarPtr driver, uint8_t unit, uint32_t first, uint16_t count) {
    newRequest(unit, 128);
    m.mem().wfar(kRequest + 0x0E, kBuffer);
    m.mem().ww(kRequest + 0x12, count);
    m.mem().wd(kRequest + 0x14, first);
    return send(driver);
  }
  uint16_t requestCount() const { return m.mem().rw(kRequest + 0x12); }

  static constexpr FarPtr kSda{pc::doslayout::kSdaSeg, 0};
  void setInDos(uint8_t v) { m.mem().wb(kSda + pc::sda::kInDos, v); }

  TempDir c;
  pc::Machine m;
  pc::ProgramRegistry programs;
  std::string console;
  std::unique_ptr<pc::Bios> bios;
  std::unique_ptr<pc::Dos> dos;
};

}  // namespace trovelle::test
