/*
 * Drives the Sound Blaster model through its ports as a program would: reset and version query,
 * the interrupt line, and MIDI output. The rig joins a machine, a capturing MIDI sink and the
 * card, and its read and write helpers poll the status ports before they touch data. Those polls
 * have no limit of their own: they end because port accesses move the machine's clock on.
 */
#include "platform/hw/sound_blaster.h"

#include <gtest/gtest.h>

#include "tests/platform/hw/midi_capture.h"

namespace pc {
namespace {

using testing::MidiCapture;

struct SoundBlasterRig {
  Machine m;
  MidiCapture midi;
  SoundBlaster sb;
  int interrupts = 0;
  explicit SoundBlasterRig(SoundBlasterConfig c = {}) : sb(m, midi, c) {
    // One handler serves all the vectors. It ends the interrupt on both controllers whatever the
    // line, since a non-specific command to a controller with nothing in service changes nothing.
    m.placeEntry(FarPtr(0xF000, 0x10), [this](Regs&) {
      ++interrupts;
      m.out(0xA0, 0x20);
      m.out(0x20, 0x20);
    });
    // Vectors 0Dh and 0Fh are IRQ 5 and 7, 72h is IRQ 10, and 71h is IRQ 9, where a card set to
    // IRQ 2 arrives on an AT.
    for (uint8_t v : {uint8_t(0x0D), uint8_t(0x0F), uint8_t(0x71), uint8_t(0x72)}) m.setVector(v, FarPtr(0xF000, 0x10));
  }
  uint16_t base() const { return sb.config().port; }
  bool dataWaiting() { return m.in(uint16_t(base() + 0x0E)) & 0x80; }
  bool busy() { return m.in(uint16_t(base() + 0x0C)) & 0x80; }
  void write(uint8_t v) {
    while (busy()) {
    }
    m.out(uint16_t(base() + 0x0C), v);
  }
  uint8_t read() {
    while (!dataWaiting()) {
    }
    return m.in(uint16_t(base() + 0x0A));
  }
};

TEST(SoundBlaster, ResetAnswersAfterTheDelayAndVersionFollowsTheConfiguration) {
  // The fields are port, interrupt line, and major and minor DSP version.
  const SoundBlasterConfig configs[] = {{0x220, 5, 4, 5}, {0x240, 7, 2, 1}, {0x280, 10, 3, 2}};
  for (const SoundBlasterConfig& c : configs) {
    SCOPED_TRACE(c.port);
    SoundBlasterRig rig(c);
    rig.m.out(uint16_t(c.port + 6), 1);
    rig.m.out(uint16_t(c.port + 6), 0);
    Nanos released = rig.m.clock().now();
    EXPECT_FALSE(rig.dataWaiting());
    EXPECT_EQ(rig.read(), 0xAA);
    EXPECT_GE(rig.m.clock().now() - released, SoundBlaster::kResetDelay);
    // The slack covers the polling, which can notice the answer only at its next port read.
    EXPECT_LT(rig.m.clock().now() - released, SoundBlaster::kResetDelay + 5 * kMicrosecond);
    rig.write(0xE1);
    EXPECT_EQ(rig.read(), c.dspMajor);
    EXPECT_EQ(rig.read(), c.dspMinor);
    EXPECT_FALSE(rig.dataWaiting());
  }
}

TEST(SoundBlaster, InterruptLineStaysUpUntilAcknowledged) {
  const uint8_t irqs[] = {5, 7, 10, 2};
  for (uint8_t irq : irqs) {
    SCOPED_TRACE(int(irq));
    SoundBlasterRig rig({0x220, irq, 4, 5});
    rig.m.out(0x21, 0x00);
    rig.m.out(0xA1, 0x00);
    rig.write(0xF2);
    EXPECT_EQ(rig.interrupts, 1);
    EXPECT_TRUE(rig.sb.interruptRaised());
    rig.write(0xF2);  // the line is still up: no new edge
    rig.m.boundary();
    EXPECT_EQ(rig.interrupts, 1);
    rig.dataWaiting();  // reading base+0Eh acknowledges
    EXPECT_FALSE(rig.sb.interruptRaised());
    rig.write(0xF2);
    EXPECT_EQ(rig.interrupts, 2);
  }
}

TEST(SoundBlaster, MidiOutputSendsTheByteAfter38hAndIsBusyWhileItIsOnTheCable) {
  SoundBlasterRig rig;
  rig.write(0x38);
  rig.write(0x90);
  Nanos sent = rig.midi.got.at(0).time;
  rig.write(0x38);
  rig.write(0x3C);
  ASSERT_EQ(rig.midi.values(), (std::vector<uint8_t>{0x90, 0x3C}));
  EXPECT_GE(rig.midi.got[1].time - sent, kMidiByteTime);
  // Ignoring the busy bit loses the byte.
  rig.m.out(0x22C, 0x38);
  // Written straight to the port, past the helper's wait, while 3Ch is still on the cable.
  rig.m.out(0x22C, 0x64);
  EXPECT_EQ(rig.midi.got.size(), 2u);
  EXPECT_TRUE(rig.busy());
  // Other commands are taken and change nothing.
  rig.write(0xD1);
  rig.write(0x64);
  // Had the lost 38h been kept, D1h would have gone out as its data byte and the count would be 3.
  EXPECT_EQ(rig.midi.got.size(), 2u);
  EXPECT_FALSE(rig.dataWaiting());
}

}  // namespace
}  // namespace pc
