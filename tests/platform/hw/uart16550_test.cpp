/*
 * Checks the transmitting side of the 16550 model: how long a frame takes, how many bytes it holds
 * when written faster than it sends, and what its registers read back. Bytes that were accepted
 * land in the capturing MIDI sink, so its count shows which were dropped.
 */
#include "platform/hw/uart16550.h"

#include <gtest/gtest.h>

#include "tests/platform/hw/midi_capture.h"

namespace pc {
namespace {

using testing::MidiCapture;

struct UartRig {
  Machine m;
  MidiCapture midi;
  Uart16550 uart{m, midi, 0x3F8};
  // Bit 7 of the line control register turns the first two ports into the divisor latch. The last
  // write must have it clear, or later data writes would change the divisor instead of sending.
  void program(uint16_t divisor, uint8_t lineControl) {
    m.out(0x3FB, 0x80);
    m.out(0x3F8, uint8_t(divisor));
    m.out(0x3F9, uint8_t(divisor >> 8));
    m.out(0x3FB, lineControl);
  }
  uint8_t lineStatus() { return m.in(0x3FD); }
};

TEST(Uart16550, FrameTimeFollowsDivisorAndLineControl) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    double bits;
  };
  // Start, data, parity and stop bits add up: 07h is 1 + 8 + 2 = 11, 0Bh is 1 + 8 + 1 + 1 = 11,
  // and 04h is 1 + 5 + 1.5 = 7.5. A divisor of 0 counts as 65536.
  const Case cases[] = {
      {12, 0x03, 10}, {3, 0x03, 10}, {1, 0x07, 11}, {6, 0x00, 7}, {6, 0x04, 7.5}, {3, 0x0B, 11}, {0, 0x03, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.divisor << " " << int(c.lcr));
    UartRig rig;
    rig.program(c.divisor, c.lcr);
    double baud = 115200.0 / (c.divisor ? c.divisor : 65536);
    EXPECT_NEAR(double(rig.uart.frameTime()), c.bits / baud * 1e9, 1.0);
    rig.m.out(0x3FB, 0x80);  // the latch reads back
    EXPECT_EQ(rig.m.in(0x3F8), uint8_t(c.divisor));
    EXPECT_EQ(rig.m.in(0x3F9), uint8_t(c.divisor >> 8));
  }
}

TEST(Uart16550, TransmitterEmptiesAtTheProgrammedRate) {
  struct Case {
    bool fifo;
    // One byte sits in the shift register and the rest wait: 1 + 1 without the FIFO, 1 + 16 with
    // it.
    int accepted;  // of 20 bytes written at once
  };
  for (const Case& c : {Case{false, 2}, Case{true, 17}}) {
    SCOPED_TRACE(c.fifo);
    UartRig rig;
    rig.program(3, 0x03);  // 38400 baud, 8N1
    rig.m.out(0x3FA, c.fifo ? 0x07 : 0x00);
    EXPECT_EQ(rig.m.in(0x3FA), c.fifo ? 0xC1 : 0x01);
    EXPECT_EQ(rig.lineStatus(), 0x60);
    rig.m.out(0x3F8, 0x90);
    Nanos first = rig.m.clock().now();
    EXPECT_EQ(rig.lineStatus(), 0x20);  // in the shift register: holding register free
    for (int i = 1; i < 20; ++i) rig.m.out(0x3F8, uint8_t(i));
    EXPECT_EQ(rig.midi.got.size(), size_t(c.accepted));
    EXPECT_EQ(rig.lineStatus() & 0x60, 0);
    while (!(rig.lineStatus() & 0x40)) {
    }
    Nanos frame = rig.uart.frameTime();
    EXPECT_NEAR(double(rig.m.clock().now() - first), double(c.accepted * frame), double(frame / 10));
  }
}

TEST(Uart16550, ModemAndScratchRegisters) {
  UartRig rig;
  rig.m.out(0x3FC, 0x03);
  rig.m.out(0x3FF, 0x5A);
  EXPECT_EQ(rig.m.in(0x3FC), 0x03);
  EXPECT_EQ(rig.m.in(0x3FF), 0x5A);
  EXPECT_EQ(rig.m.in(0x3FE), 0xB0);
  EXPECT_EQ(rig.m.in(0x3F8), 0x00);  // nothing is ever received
}

}  // namespace
}  // namespace pc
