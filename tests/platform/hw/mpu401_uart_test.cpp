#include "platform/hw/mpu401_uart.h"

#include <gtest/gtest.h>

#include "tests/platform/hw/midi_capture.h"

namespace pc {
namespace {

using testing::MidiCapture;

struct MpuUartRig {
  Machine m;
  MidiCapture midi;
  Mpu401Uart mpu{m, midi, 0x330};
  uint8_t status() { return m.in(0x331); }
  // What the data port holds now, or -1 when the status says nothing is there.
  int answer() { return status() & 0x80 ? -1 : m.in(0x330); }
};

TEST(Mpu401Uart, CommandsAndTheirAnswers) {
  struct Step {
    uint8_t command;
    int answer;  // -1: none
    bool uart;   // afterwards
  };
  const Step steps[] = {
      {0xFF, 0xFE, false}, {0xAC, 0xFE, false}, {0x3F, 0xFE, true},  {0xAC, -1, true},
      {0x3F, -1, true},    {0xFF, -1, false},   {0xFF, 0xFE, false}, {0x3F, 0xFE, true},
  };
  MpuUartRig rig;
  EXPECT_EQ(rig.status(), 0xBF);  // nothing to read, ready for output
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(s.command));
    rig.m.out(0x331, s.command);
    EXPECT_EQ(rig.answer(), s.answer);
    EXPECT_EQ(rig.answer(), -1);
    EXPECT_EQ(rig.mpu.uartMode(), s.uart);
  }
}

TEST(Mpu401Uart, DataGoesToMidiInUartModeOnlyAndAFullFifoLosesBytes) {
  MpuUartRig rig;
  rig.m.out(0x330, 0x90);  // not in UART mode: dropped
  EXPECT_TRUE(rig.midi.got.empty());
  rig.m.out(0x331, 0x3F);
  rig.answer();
  for (int i = 0; i < Mpu401Uart::kFifoBytes; ++i) {
    EXPECT_FALSE(rig.status() & 0x40) << i;
    rig.m.out(0x330, uint8_t(i));
  }
  EXPECT_TRUE(rig.status() & 0x40);
  rig.m.out(0x330, 0x7F);  // lost
  ASSERT_EQ(rig.midi.got.size(), size_t(Mpu401Uart::kFifoBytes));
  EXPECT_EQ(rig.midi.got.back().value, Mpu401Uart::kFifoBytes - 1);
  EXPECT_EQ(rig.midi.got.back().time,
            rig.m.clock().now() - 2 * kMicrosecond);  // taken when written: a status read and the lost write since
  rig.m.clock().advanceBy(kMidiByteTime);
  EXPECT_FALSE(rig.status() & 0x40);
}

}  // namespace
}  // namespace pc
