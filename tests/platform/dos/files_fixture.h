// INT 21h file calls from the root process of a booted DOS, with a scratch area in free
// conventional memory for paths and buffers.
#pragma once

#include <string>
#include <string_view>

#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {

class FilesFixture : public DosFixture {
 protected:
  static constexpr uint16_t kScratch = 0x8000;  // paths at 8000:0000, second path at 8000:0100
  static constexpr uint16_t kBufferSeg = 0x9000;

  void SetUp() override { boot(); }

  Regs callPath(uint16_t ax, std::string_view path, Regs r = {}) {
    m.mem().writez(FarPtr(kScratch, 0), path);
    r.ax = ax;
    r.ds = kScratch;
    r.dx = 0;
    m.intr(0x21, r);
    return r;
  }
  Regs call(uint16_t ax, Regs r = {}) {
    r.ax = ax;
    m.intr(0x21, r);
    return r;
  }
  // Opens or creates; the handle, or -(DOS error).
  int open(std::string_view path, uint8_t mode = 0) {
    Regs r = callPath(uint16_t(0x3D00 | mode), path);
    return r.cf() ? -int(r.ax) : int(r.ax);
  }
  int create(std::string_view path, uint16_t attributes = 0) {
    Regs in;
    in.cx = attributes;
    Regs r = callPath(0x3C00, path, in);
    return r.cf() ? -int(r.ax) : int(r.ax);
  }
  std::string read(int handle, uint16_t count, FarPtr at = FarPtr(kBufferSeg, 0)) {
    Regs in;
    in.bx = uint16_t(handle);
    in.cx = count;
    in.ds = at.seg;
    in.dx = at.off;
    Regs r = call(0x3F00, in);
    if (r.cf()) return "<error " + std::to_string(r.ax) + ">";
    std::string out;
    for (uint16_t i = 0; i < r.ax; ++i) out += char(m.mem().rb(at.linear() + i));
    return out;
  }
  Regs write(int handle, std::string_view data) {
    for (size_t i = 0; i < data.size(); ++i) m.mem().wb(FarPtr(kBufferSeg, 0).linear() + uint32_t(i), uint8_t(data[i]));
    Regs in;
    in.bx = uint16_t(handle);
    in.cx = uint16_t(data.size());
    in.ds = kBufferSeg;
    in.dx = 0;
    return call(0x4000, in);
  }
  // The new position, or -(DOS error).
  int64_t seek(int handle, uint8_t how, int32_t offset) {
    Regs in;
    in.bx = uint16_t(handle);
    in.cx = uint16_t(uint32_t(offset) >> 16);
    in.dx = uint16_t(offset);
    Regs r = call(uint16_t(0x4200 | how), in);
    return r.cf() ? -int64_t(r.ax) : int64_t((uint32_t(r.dx) << 16) | r.ax);
  }
  uint16_t close(int handle) {
    Regs in;
    in.bx = uint16_t(handle);
    Regs r = call(0x3E00, in);
    return r.cf() ? r.ax : 0;
  }
  // The error of a failed call, 0 on success.
  static uint16_t err(const Regs& r) { return r.cf() ? r.ax : 0; }

  std::string hostFile(const std::string& name) {
    std::ifstream in(c.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace pc::test
