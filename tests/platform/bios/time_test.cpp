#include <gtest/gtest.h>

#include "tests/platform/bios/pc_fixture.h"

namespace pc {
namespace {

using testing::Pc;

uint8_t readCmos(Machine& m, uint8_t index) {
  m.out(0x70, index);
  return m.in(0x71);
}

void writeCmos(Machine& m, uint8_t index, uint8_t value) {
  m.out(0x70, index);
  m.out(0x71, value);
}

TEST(Time, TickCountUnderSteppedTime) {
  Pc pc;
  pc.m.setExhaustedGrace(kNever);  // nobody types: idling must not end the run
  int userTicks = 0;
  pc.m.placeEntry(FarPtr(0x2000, 0), [&](Regs&) { ++userTicks; });
  pc.m.setVector(0x1C, FarPtr(0x2000, 0));
  pc.idleUntil(kSecond);
  uint32_t oneSecond = pc.bda32(0x6C);
  EXPECT_GE(oneSecond, 18u);
  EXPECT_LE(oneSecond, 19u);
  pc.idleUntil(10 * kSecond);  // stops at the first tick at or after 10 s
  uint32_t tenSeconds = pc.bda32(0x6C);
  EXPECT_EQ(tenSeconds, uint32_t(pc.m.clock().now() / pc.m.timer().period()));
  EXPECT_GE(tenSeconds, 182u);
  EXPECT_LE(tenSeconds, 183u);
  EXPECT_EQ(userTicks, int(tenSeconds));
  Regs r = pc.int1a(0x00);
  EXPECT_EQ(uint32_t(r.cx) << 16 | r.dx, tenSeconds);
  EXPECT_EQ(r.al, 0);
}

TEST(Time, TickCountRollsOverAtMidnight) {
  Pc pc;
  pc.int1a(0x01, 0x0018, 0x00AF);  // one tick before 1800B0h
  while (pc.bda32(0x6C) == 0x1800AF) pc.m.idle();
  EXPECT_EQ(pc.bda32(0x6C), 0u);
  EXPECT_EQ(pc.bda8(0x70), 1);
  Regs r = pc.int1a(0x00);
  EXPECT_EQ(r.al, 1);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(pc.int1a(0x00).al, 0);  // reading clears the flag
}

// Counts INT 70h calls; chains to the BIOS handler, which reads register 0Ch, unless told not to.
struct ClockCounter {
  ClockCounter(Pc& pc, bool chain) {
    FarPtr bios70 = pc.m.vector(0x70);
    pc.m.placeEntry(FarPtr(0x2000, 0x10), [&pc, this, chain, bios70](Regs& r) {
      if (++count == 1) first = pc.m.clock().now();
      if (chain) return pc.m.callInterrupt(bios70, r);
      pc.m.out(0xA0, 0x20);
      pc.m.out(0x20, 0x20);
    });
    pc.m.setVector(0x70, FarPtr(0x2000, 0x10));
  }
  int count = 0;
  Nanos first = -1;
};

TEST(Time, PeriodicInterruptAtProgrammedRate) {
  for (int rate : {6, 4}) {
    int hz = int(Cmos::periodicHz(rate));
    SCOPED_TRACE(hz);
    Pc pc;
    ClockCounter counter(pc, true);
    writeCmos(pc.m, 0x8A, uint8_t((readCmos(pc.m, 0x8A) & 0xF0) | rate));
    writeCmos(pc.m, 0x8B, readCmos(pc.m, 0x8B) | 0x40);
    pc.idleUntil(kMillisecond);
    ASSERT_GE(counter.count, 1);
    pc.idleUntil(counter.first + kSecond);  // the count after exactly one second
    EXPECT_EQ(counter.count - 1, hz);
    EXPECT_EQ(pc.bda32(0x6C), 18u);  // the timer keeps ticking beside it
    writeCmos(pc.m, 0x8B, readCmos(pc.m, 0x8B) & ~0x40);
    int stopped = counter.count;
    pc.idleUntil(pc.m.clock().now() + 100 * kMillisecond);
    EXPECT_EQ(counter.count, stopped);
  }
}

TEST(Time, PeriodicInterruptWaitsForRegisterCRead) {
  Pc pc;
  ClockCounter counter(pc, false);
  writeCmos(pc.m, 0x0B, 0x42);
  pc.idleUntil(100 * kMillisecond);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(readCmos(pc.m, 0x0C) & 0xC0, 0xC0);  // IRQF and PF
  EXPECT_EQ(readCmos(pc.m, 0x0C), 0);            // read clears
  pc.idleUntil(pc.m.clock().now() + 2 * kMillisecond);
  EXPECT_EQ(counter.count, 2);
}

TEST(Time, PeriodicRates) {
  const std::pair<int, double> rates[] = {{0, 0}, {1, 256}, {2, 128}, {3, 8192}, {4, 4096}, {6, 1024}, {15, 2}};
  for (auto [rate, hz] : rates) EXPECT_EQ(Cmos::periodicHz(rate), hz) << rate;
}

TEST(Time, CmosClockRegisters) {
  struct Case {
    Nanos after;
    uint8_t regB;
    uint8_t index;
    uint8_t expected;
  };
  constexpr Nanos h = 3600 * kSecond;
  const Case cases[] = {
      {0, 0x02, 0x09, 0x26},  // year 26, BCD
      {0, 0x02, 0x32, 0x20},  // century
      {0, 0x02, 0x08, 0x01},  // January
      {0, 0x02, 0x06, 0x05},  // 2026-01-01 is a Thursday
      {0, 0x02, 0x0D, 0x80},  // valid
      {0, 0x02, 0x0A, 0x26},  // divider and 1024 Hz, no update in progress
      {kSecond - 100 * kMicrosecond, 0x02, 0x0A, 0xA6},
      {13 * h + 59 * kSecond, 0x02, 0x04, 0x13},
      {13 * h + 59 * kSecond, 0x02, 0x00, 0x59},
      {13 * h + 59 * kSecond, 0x06, 0x00, 59},  // binary
      {13 * h + 59 * kSecond, 0x06, 0x04, 13},
      {13 * h, 0x00, 0x04, 0x81},       // 12-hour: 1 PM
      {0, 0x00, 0x04, 0x12},            // 12-hour: midnight is 12 AM
      {40 * 24 * h, 0x02, 0x08, 0x02},  // February 10th
      {40 * 24 * h, 0x02, 0x07, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "after " << c.after << " reg " << int(c.index));
    Pc pc;
    pc.m.clock().advanceTo(c.after);
    pc.bios.cmos().writeRegister(0x0B, c.regB);
    EXPECT_EQ(pc.bios.cmos().readRegister(c.index), c.expected);
  }
}

TEST(Time, Int1ASetsAndReadsClockAndDate) {
  Pc pc;
  pc.int1a(0x05, 0x2099, 0x1231);
  Regs set;
  set.ah = 0x03;
  set.ch = 0x23;
  set.cl = 0x59;
  set.dh = 0x59;
  pc.m.intr(0x1A, set);
  EXPECT_FALSE(set.cf());
  pc.m.clock().advanceBy(kSecond);
  Regs t = pc.int1a(0x02);
  EXPECT_EQ(t.cx, 0x0000);
  EXPECT_EQ(t.dh, 0x00);
  Regs d = pc.int1a(0x04);
  EXPECT_EQ(d.cx, 0x2100);
  EXPECT_EQ(d.dx, 0x0101);
  EXPECT_EQ(readCmos(pc.m, 0x09), 0x00);
  // Nonsense dates are brought into range instead of corrupting the clock.
  pc.int1a(0x05, 0x2026, 0x0299);
  d = pc.int1a(0x04);
  EXPECT_EQ(d.dx, 0x0228);
  writeCmos(pc.m, 0x08, 0xFF);
  EXPECT_EQ(readCmos(pc.m, 0x08), 0x12);
  EXPECT_TRUE(pc.int1a(0x06).cf());
}

TEST(Time, CmosRamAndNmiMask) {
  Pc pc;
  writeCmos(pc.m, 0x80 | 0x40, 0x5A);
  EXPECT_TRUE(pc.bios.cmos().nmiMasked());
  EXPECT_EQ(readCmos(pc.m, 0x40), 0x5A);
  EXPECT_FALSE(pc.bios.cmos().nmiMasked());
  writeCmos(pc.m, 0x0C, 0xFF);  // read-only
  writeCmos(pc.m, 0x0D, 0x00);
  EXPECT_EQ(readCmos(pc.m, 0x0D), 0x80);
}

TEST(Port61, RefreshToggleAndControlBits) {
  Pc pc;
  pc.m.out(0x61, 0xF3);
  EXPECT_EQ(pc.m.in(0x61) & 0xEF, 0x03);  // bits 0-3 read back; the high ones are not stored
  // Counting 17 changes of the refresh toggle takes about 17 x 15 us.
  Nanos start = pc.m.clock().now();
  uint8_t last = pc.m.in(0x61) & 0x10;
  int changes = 0;
  while (changes < 17) {
    uint8_t now = pc.m.in(0x61) & 0x10;
    if (now != last) ++changes;
    last = now;
  }
  Nanos spent = pc.m.clock().now() - start;
  EXPECT_GE(spent, 16 * Port61::kRefreshHalfPeriod);
  EXPECT_LE(spent, 18 * Port61::kRefreshHalfPeriod);
}

}  // namespace
}  // namespace pc
