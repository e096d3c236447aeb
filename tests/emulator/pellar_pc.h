// A PC with DOS, the sound hardware and a memory manager as the host options build them, with
// PELLAR on Z:, and the ways a test reaches an installed copy: its ResidentConfig and its data
// block at their addresses, found through the INT 21h vector that ExecHook holds.
#pragma once

#include <memory>
#include <string>

#include "emulator/fields.h"
#include "emulator/pellar.h"
#include "emulator/resident/resident_layout.h"
#include "platform/host/pc_hardware.h"
#include "platform/midi/midi_recording.h"
#include "platform/shell/command.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pellar::test {

using Bytes = std::vector<uint8_t>;

class PellarPc : public pc::test::DosFixture {
 protected:
  void boot(pc::HardwareConfig config = {}) {
    programs.add(pellar::programInfo());
    programs.add(pc::commandInterpreterProgram());
    DosFixture::boot();
    hardware = std::make_unique<pc::PcHardware>(m, midi, config);
  }
  void TearDown() override { hardware.reset(); }

  // The exit code, or the DOS error when the program could not start.
  pc::Result<int, uint16_t> pellar(const std::string& tail) {
    console.clear();
    return dos->run("Z:\\PELLAR.EXE", tail);
  }
  // Installs PELLAR; false (with the output shown) when it does not go resident.
  bool install(const std::string& tail = "/MPU:330 /SB:220 /IRQ:5") {
    auto code = pellar(tail);
    EXPECT_EQ(code, 0) << console;
    return code == 0;
  }
  // Runs a command line through the command interpreter, whose program starts pass INT 21h.
  pc::Result<int, uint16_t> shell(const std::string& line) {
    console.clear();
    return dos->run("Z:\\COMMAND.COM", "/C " + line);
  }

  uint16_t codeSegment() const { return m.vector(0x21).seg; }
  SegmentView config() { return SegmentView(m, codeSegment()); }
  SegmentView data() { return SegmentView(m, dataSegmentOf(codeSegment())); }

  pc::MidiRecording midi;
  std::unique_ptr<pc::PcHardware> hardware;
};

inline pc::HardwareConfig withManager(pc::MemoryManagerKind kind, uint8_t major = 0, uint8_t minor = 0) {
  pc::HardwareConfig c;
  c.memoryManager = pc::MemoryManagerConfig{kind, major, minor};
  return c;
}

}  // namespace pellar::test
