// The emulator's byte-stream entries in a fresh machine: a data block at kDataSeg, made by
// InitEmulator as the installer makes it, with the output on a MIDI port at 330h that takes
// every byte at once and records it, the refresh toggle for the emulator's busy waits, and a
// Sound Blaster at 220h whose interrupt line shows the interrupts to the host. Interrupts stay
// disabled, as in every entry of the emulator.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "emulator/data_block.h"
#include "emulator/mpu/mpu.h"
#include "emulator/output/output.h"
#include "platform/hw/port61.h"
#include "platform/hw/sound_blaster.h"
#include "platform/machine/machine.h"
#include "platform/midi/midi_sink.h"

namespace pellar::test {

using Bytes = std::vector<uint8_t>;

// A MIDI interface that is always ready: status bit 6 clear, bit 7 set (nothing to read).
struct ReadyMidiPort : pc::PortDevice {
  explicit ReadyMidiPort(pc::Machine& m, uint16_t port = 0x330) : m_(m), port_(port) {
    m_.ports().attach(port, uint16_t(port + 1), this);
  }
  ~ReadyMidiPort() override { m_.ports().detach(this); }
  uint8_t in(uint16_t) override { return 0xBF; }
  void out(uint16_t port, uint8_t v) override {
    if (port == port_) bytes.push_back(v);
  }
  Bytes take() { return std::exchange(bytes, {}); }

  Bytes bytes;

 private:
  pc::Machine& m_;
  uint16_t port_;
};

// Ticks of the 4096 Hz clock in a minute. At N ticks per quarter note an MPU clock lasts
// kTicksPerMinute / (N x tempo) ticks, and clock k of a play falls on the whole tick at or
// before k of those from its start.
inline constexpr int64_t kTicksPerMinute = 4096 * 60;
inline constexpr int tickOfClock(int64_t k, int64_t ticksPerQuarter = 120, int64_t tempo = 100) {
  return int(k * kTicksPerMinute / (ticksPerQuarter * tempo));
}
// Ticks from clock `from` to clock `to` of a play.
inline constexpr int ticksBetween(int64_t from, int64_t to, int64_t ticksPerQuarter = 120, int64_t tempo = 100) {
  return tickOfClock(to, ticksPerQuarter, tempo) - tickOfClock(from, ticksPerQuarter, tempo);
}

struct NoMidi : pc::MidiSink {
  void midiByte(pc::Nanos, uint8_t) override {}
};

// A machine and a data block, no output device.
class BareRig : public ::testing::Test {
 protected:
  static constexpr uint16_t kDataSeg = 0x2000;

  BareRig() {
    m.cli();
    m.mem().fill(pc::FarPtr(kDataSeg, 0).linear(), kDataBlockSize, 0);
  }

  void raw(const Bytes& bytes) {
    for (uint8_t b : bytes) out::RawOutByte(d, b);
  }

  pc::Machine m;
  NoMidi sbMidi;
  pc::Port61 port61{m};
  pc::SoundBlaster sb{m, sbMidi, pc::SoundBlasterConfig{}};
  SegmentView d{m, kDataSeg};
};

// The emulator made by InitEmulator with its output on the ready port.
class MpuRig : public BareRig {
 protected:
  void init(uint16_t outputMode = out::OutputMpu, uint32_t sysexDelays = 0, uint16_t ra50 = 0) {
    mpu::InitEmulator(d, pc::FarPtr(), 0x220, 5, 0x330, 0x3F8, outputMode, sysexDelays, ra50);
    midi.take();  // the display message
  }
  void SetUp() override { init(); }

  void command(uint8_t c) { mpu::WriteCommand(d, c); }
  void data(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) mpu::WriteData(d, b);
  }
  uint8_t status() { return mpu::ReadStatus(d); }
  // Everything waiting in the reply queue.
  Bytes replies() {
    Bytes r;
    while (d.get(mpu::kQueueUsed) > 0) r.push_back(mpu::ReadData(d));
    return r;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) mpu::TimerTick(d, false);
  }
  // Ticks until the queue holds a byte; the number of ticks, or -1 after `limit`.
  int ticksUntilReply(int limit = 100000) {
    for (int i = 1; i <= limit; ++i) {
      mpu::TimerTick(d, false);
      if (d.get(mpu::kQueueUsed) > 0) return i;
    }
    return -1;
  }

  ReadyMidiPort midi{m};
};

}  // namespace pellar::test
