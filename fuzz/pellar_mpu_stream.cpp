// PELLAR's MPU-401 on any byte stream a program may write to its ports, in intelligent and UART
// mode: commands, data bytes, reads of status and data, and clock ticks in any order, with the
// MIDI out on an MPU-401 or a Sound Blaster that is always ready. The input is an options byte
// (bit 0: out through the Sound Blaster; bit 1: the version fix; bit 2: interrupts to the host),
// then operations: a byte whose low two bits choose a command, a data byte (each the next byte of
// the input), a read, or as many ticks as the operation byte's high bits say.
#include <cstdint>

#include "emulator/data_block.h"
#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_state.h"
#include "emulator/output/output_state.h"
#include "fuzz/support/fuzz_check.h"
#include "platform/hw/port61.h"
#include "platform/hw/sound_blaster.h"
#include "platform/machine/machine.h"
#include "platform/midi/midi_sink.h"

namespace {

using pellar::SegmentView;
namespace mpu = pellar::mpu;

// A MIDI interface at 330h that is always ready and takes every byte.
struct ReadyMidiPort : pc::PortDevice {
  explicit ReadyMidiPort(pc::Machine& m) : m_(m) { m_.ports().attach(0x330, 0x331, this); }
  ~ReadyMidiPort() override { m_.ports().detach(this); }
  uint8_t in(uint16_t) override { return 0xBF; }
  void out(uint16_t, uint8_t) override {}
  pc::Machine& m_;
};

struct NoMidi : pc::MidiSink {
  void midiByte(pc::Nanos, uint8_t) override {}
};

constexpr uint16_t kDataSeg = 0x2000;

// The machine with the refresh toggle for the emulator's busy waits and the two MIDI ports;
// made once, the data block cleared and set up anew for every input.
struct Rig {
  Rig() { m.cli(); }  // as in every entry of the emulator
  pc::Machine m;
  NoMidi sbMidi;
  pc::Port61 port61{m};
  pc::SoundBlaster sb{m, sbMidi, pc::SoundBlasterConfig{}};
  ReadyMidiPort mpuPort{m};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t options = in.byte();
  static Rig rig;
  pc::Machine& m = rig.m;
  m.mem().fill(pc::FarPtr(kDataSeg, 0).linear(), pellar::kDataBlockSize, 0);
  SegmentView d{m, kDataSeg};
  const uint16_t output = options & 1 ? pellar::out::OutputSbMidi : pellar::out::OutputMpu;
  mpu::InitEmulator(d, pc::FarPtr(), 0x220, 5, 0x330, 0x3F8, output, 0, 0);
  mpu::SetVersionFix(d, options & 2);
  mpu::SetHostIrq(d, options & 4);
  while (!in.empty()) {
    uint8_t op = in.byte();
    switch (op & 3) {
      case 0: mpu::WriteCommand(d, in.byte()); break;
      case 1: mpu::WriteData(d, in.byte()); break;
      case 2: {
        bool empty = d.get(mpu::kQueueUsed) == 0;
        fuzz::check(bool(mpu::ReadStatus(d) & 0x80) == empty, "status bit 7: no data to read");
        if (op & 4) mpu::ReadData(d);
        break;
      }
      case 3:
        for (int i = 0; i < (op >> 2) + 1; ++i) mpu::TimerTick(d, false);
        break;
    }
    fuzz::check(d.get(mpu::kQueueUsed) <= mpu::kQueueSize, "the reply queue holds no more than it has room for");
  }
  return 0;
}
