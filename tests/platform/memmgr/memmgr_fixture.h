// A PC with DOS and one memory manager, a recording device model behind the ports the tests
// trap, and the DOS calls by which programs find the manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/memmgr/memory_manager.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {

// Ports 330h-331h: reads give 30h plus the port's low byte, writes are recorded.
struct RecordingDevice : PortDevice {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  int reads = 0;
  uint8_t in(uint16_t port) override {
    ++reads;
    return uint8_t(0x30 + (port & 0xFF));
  }
  void out(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
};

class MemmgrFixture : public DosFixture {
 protected:
  void install(MemoryManagerConfig config) {
    boot();
    m.ports().attach(0x330, 0x331, &device);
    manager = installMemoryManager(m, config);
  }
  void TearDown() override {
    manager.reset();
    m.ports().detach(&device);
  }

  // Opens a device, reads `count` bytes with IOCTL input into 0x2000:0000 (whose first byte
  // is `first` beforehand) and closes it; nothing when a call fails.
  std::optional<std::vector<uint8_t>> ioctlRead(const std::string& name, uint8_t first, uint16_t count) {
    m.mem().writez(FarPtr(0x2000, 0x100), name);
    Regs r;
    r.ax = 0x3D00;
    r.ds = 0x2000;
    r.dx = 0x100;
    r = call21(m, r);
    if (r.cf()) return std::nullopt;
    uint16_t handle = r.ax;
    m.mem().wb(FarPtr(0x2000, 0), first);
    Regs io;
    io.ax = 0x4402;
    io.bx = handle;
    io.cx = count;
    io.ds = 0x2000;
    io.dx = 0;
    io = call21(m, io);
    Regs cl;
    cl.ah = 0x3E;
    cl.bx = handle;
    call21(m, cl);
    if (io.cf()) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (uint16_t i = 0; i < io.ax; ++i) bytes.push_back(m.mem().rb(FarPtr(0x2000, i)));
    return bytes;
  }

  RecordingDevice device;
  std::unique_ptr<MemoryManager> manager;
};

}  // namespace pc::test
