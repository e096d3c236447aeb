// The three output devices with their waits, on the PC's device models: a hardware MPU-401 in
// UART mode, the Sound Blaster's MIDI output and a serial port at 38400 baud.
#include "emulator/installer/hardware.h"
#include "platform/hw/mpu401_uart.h"
#include "platform/hw/uart16550.h"
#include "tests/emulator/mpu_rig.h"

namespace pellar::test {
namespace {

using namespace out;

struct StampedBytes : pc::MidiSink {
  std::vector<std::pair<pc::Nanos, uint8_t>> got;
  void midiByte(pc::Nanos t, uint8_t b) override { got.push_back({t, b}); }
  Bytes bytes() const {
    Bytes b;
    for (auto& g : got) b.push_back(g.second);
    return b;
  }
};

using OutputDevices = BareRig;

struct DeviceCase {
  const char* what;
  uint16_t mode;
  pc::Nanos byteTime;  // the least time between two bytes a device takes one after the other
};

TEST_F(OutputDevices, EachDeviceGetsEveryByteAsFastAsItTakesThem) {
  const DeviceCase cases[] = {
      {"hardware MPU-401", OutputMpu, 0},
      {"Sound Blaster MIDI", OutputSbMidi, pc::kMidiByteTime},
      {"serial port", OutputSerial, 260 * pc::kMicrosecond},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    StampedBytes sink;
    pc::Mpu401Uart mpu(m, sink, 0x330);
    pc::SoundBlaster dsp(m, sink, pc::SoundBlasterConfig{0x240, 7});
    pc::Uart16550 com(m, sink, 0x3F8);
    m.mem().ww(pc::FarPtr(0x40, 0), 0x3F8);
    ASSERT_EQ(InitSerial(m, 1), 0x3F8);
    m.out(0x331, 0x3F);  // UART mode, as the installer leaves it
    mpu::InitEmulator(d, pc::FarPtr(), 0x240, 7, 0x330, 0x3F8, c.mode, 0, 0);
    Bytes notes;
    for (uint8_t n = 0; n < 40; ++n) notes.insert(notes.end(), {0x90, uint8_t(40 + n), 0x40});
    raw(notes);
    auto display = DisplayMessage();
    Bytes want(display.begin(), display.end());
    want.insert(want.end(), notes.begin(), notes.end());
    EXPECT_EQ(sink.bytes(), want);
    for (size_t i = 1; i < sink.got.size(); ++i)
      ASSERT_GE(sink.got[i].first - sink.got[i - 1].first, c.byteTime) << "byte " << i;
    if (c.mode == OutputMpu) {
      EXPECT_GT(sink.got.back().first - sink.got.front().first,
                (want.size() - pc::Mpu401Uart::kFifoBytes) * pc::kMidiByteTime)
          << "once its FIFO is full, the interface takes bytes at the MIDI rate";
    }
    EXPECT_NE(OutputBusy(d) & 0x40, 0) << "busy right after a byte";
    m.clock().advanceBy(30 * pc::kMillisecond);
    EXPECT_EQ(OutputBusy(d) & 0x40, 0) << "ready again";
  }
}

TEST_F(OutputDevices, ADeviceThatNeverGetsReadyEndsTheRunThroughTheWatchdog) {
  // No interface at 330h: its status reads FFh, "not ready", for ever; the display message
  // never gets out.
  m.setWatchdog(50 * pc::kMillisecond);
  EXPECT_THROW(mpu::InitEmulator(d, pc::FarPtr(), 0, 0, 0x330, 0, OutputMpu, 0, 0), pc::MachineHung);
}

}  // namespace
}  // namespace pellar::test
