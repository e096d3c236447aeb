#include "platform/machine/machine.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Memory, FarPointersAndWrap) {
  Memory m;
  EXPECT_EQ(FarPtr(0xFFFF, 0xFFFF).linear(), 0x10FFEFu);
  m.wb(FarPtr(0xFFFF, 0xFFFF), 0x5A);  // the top byte of the address space exists
  EXPECT_EQ(m.rb(0x10FFEF), 0x5A);
  m.ww(FarPtr(0x1234, 0x0010), 0xBEEF);
  EXPECT_EQ(m.rw(FarPtr(0x1235, 0x0000)), 0xBEEF);  // same linear address, other segment
  m.ww(FarPtr(0x2000, 0xFFFF), 0x1122);             // word at the segment end wraps to offset 0
  EXPECT_EQ(m.rb(FarPtr(0x2000, 0xFFFF)), 0x22);
  EXPECT_EQ(m.rb(FarPtr(0x2000, 0x0000)), 0x11);
  m.wfar(FarPtr(0, 0x20), FarPtr(0xF000, 0x1234));
  EXPECT_EQ(m.rd(0x20), 0xF0001234u);
  EXPECT_THROW(m.rw(kMemorySize - 1), MachineFault);
}

TEST(Memory, TextsGoOnAtTheStartOfTheirSegment) {
  Memory m;
  for (uint16_t seg : {uint16_t(0x2000), uint16_t(0xFFFF)}) {  // 0xFFFF: the top of the address space
    SCOPED_TRACE(seg);
    m.writez(FarPtr(seg, 0xFFFD), "ABCDE");
    EXPECT_EQ(m.rb(FarPtr(seg, 0xFFFF)), 'C');
    EXPECT_EQ(m.rb(FarPtr(seg, 0x0000)), 'D');
    EXPECT_EQ(m.rb(FarPtr(seg, 0x0002)), 0);
    EXPECT_EQ(m.readz(FarPtr(seg, 0xFFFD)), "ABCDE");
    EXPECT_EQ(m.readz(FarPtr(seg, 0xFFFD), 4), "ABCD");
    EXPECT_EQ(m.readz(FarPtr(seg, 0xFFFD), 0), "");
  }
  // A segment without a zero: the text is as long as allowed, round the segment and on.
  m.fill(FarPtr(0x3000, 0).linear(), 0x10000, 'x');
  std::string s = m.readz(FarPtr(0x3000, 0x8000), 0x10000 + 5);
  EXPECT_EQ(s.size(), 0x10005u);
  EXPECT_EQ(s.find_first_not_of('x'), std::string::npos);
}

TEST(Machine, HookChainsToSavedVectorAndSurvivesAMove) {
  Machine m;
  std::vector<std::string> calls;
  m.placeEntry(FarPtr(0xF000, 0x0100), [&](Regs& r) {
    calls.push_back("bios");
    r.ax = 0x1111;
  });
  m.setVector(0x60, FarPtr(0xF000, 0x0100));
  FarPtr saved = m.vector(0x60);
  m.placeEntry(
      FarPtr(0x2000, 0x0010),
      [&](Regs& r) {
        calls.push_back("hook at " + toString(FarPtr(r.cs, r.ip)));
        m.callInterrupt(saved, r);
        r.bx = 0x2222;
      },
      0x1FF0);
  m.setVector(0x60, FarPtr(0x2000, 0x0010));
  Regs r;
  m.intr(0x60, r);
  EXPECT_EQ(r.ax, 0x1111);
  EXPECT_EQ(r.bx, 0x2222);
  // Move the hook's code elsewhere: it runs the same function there and sees its new CS.
  m.moveCode(FarPtr(0x3000, 0).linear(), FarPtr(0x2000, 0x10).linear(), kStubSize);
  m.setVector(0x60, FarPtr(0x3000, 0));
  m.intr(0x60, r);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "hook at 2000:0010");
  EXPECT_EQ(calls[2], "hook at 3000:0000");
  // The same bytes written anywhere else are no stub: there, and at the old place, they are
  // UD2, an invalid opcode, whatever function number they name.
  m.placeEntry(FarPtr(0xF000, 0x0200), [](Regs&) {});  // the invalid opcode's handler
  m.setVector(0x06, FarPtr(0xF000, 0x0200));
  m.mem().copy(FarPtr(0x5000, 0).linear(), FarPtr(0x3000, 0).linear(), kStubSize);
  for (FarPtr forged : {FarPtr(0x5000, 0), FarPtr(0x2000, 0x10)}) {
    m.setVector(0x62, forged);
    try {
      m.intr(0x62, r);
      FAIL() << toString(forged);
    } catch (const MachineFault& f) {
      EXPECT_NE(std::string(f.what()).find("invalid opcode at " + toString(forged)), std::string::npos) << f.what();
    }
  }
  ASSERT_EQ(calls.size(), 4u) << "the function ran nowhere else";
  // Once its owner ends, the code is gone; a call there is a clean fault naming the address.
  m.hostCalls().removeOwner(0x1FF0);
  EXPECT_THROW(m.intr(0x60, r), MachineFault);
  m.setVector(0x61, FarPtr(0x4000, 0x22));
  try {
    m.intr(0x61, r);
    FAIL();
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find("4000:0022"), std::string::npos);
  }
}

TEST(Machine, InterruptFlagDuringHandler) {
  Machine m;
  bool ifInside = true;
  m.placeEntry(FarPtr(0xF000, 0), [&](Regs&) { ifInside = m.interruptsEnabled(); });
  m.setVector(0x50, FarPtr(0xF000, 0));
  Regs r;
  m.intr(0x50, r);
  EXPECT_FALSE(ifInside);
  EXPECT_TRUE(m.interruptsEnabled());
}

struct TickCounter {
  int ticks = 0;
  explicit TickCounter(Machine& m) {
    m.placeEntry(FarPtr(0xF000, 0x10), [&](Regs&) {
      ++ticks;
      m.out(0x20, 0x20);
    });
    m.setVector(0x08, FarPtr(0xF000, 0x10));
  }
};

TEST(Machine, TimerTicksAtEighteenPointTwoHzInSteppedTime) {
  Machine m;
  TickCounter t(m);
  m.setExhaustedGrace(kNever);
  for (int i = 0; i < 182; ++i) m.idle();
  EXPECT_EQ(t.ticks, 182);
  // 182 ticks of 65536 / 1193182 s each: just under ten seconds.
  EXPECT_NEAR(double(m.clock().now()) / kSecond, 9.996, 0.001);
}

TEST(Machine, MaskedIrqWaitsUntilUnmasked) {
  Machine m;
  TickCounter t(m);
  m.out(0x21, 0x01);  // mask IRQ 0
  m.clock().advanceBy(kSecond);
  m.boundary();
  EXPECT_EQ(t.ticks, 0);
  m.out(0x21, 0x00);  // the latched request is delivered at the next boundary
  EXPECT_EQ(t.ticks, 1);
  m.cli();
  m.clock().advanceBy(kSecond);
  m.boundary();
  EXPECT_EQ(t.ticks, 1);
  m.sti();
  EXPECT_EQ(t.ticks, 2);
}

TEST(Machine, SlaveControllerCascadesOnIrq2) {
  Machine m;
  int got = 0;
  m.placeEntry(FarPtr(0xF000, 0x20), [&](Regs&) {
    ++got;
    m.out(0xA0, 0x20);
    m.out(0x20, 0x20);
  });
  m.setVector(0x70, FarPtr(0xF000, 0x20));
  m.out(0x21, 0xFF & ~0x04);  // only the cascade line open on the master
  m.pic().raiseIrq(8);
  m.boundary();
  EXPECT_EQ(got, 1);
  m.out(0xA1, 0x01);  // masked on the slave
  m.pic().raiseIrq(8);
  m.boundary();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(m.in(0xFF), 0xFF);  // a port nobody owns
}

TEST(Machine, IdleWithoutInputEndsTheRun) {
  Machine m;
  TickCounter t(m);
  EXPECT_THROW(for (;;) m.idle(), RunEnded);
  EXPECT_GT(t.ticks, 30);  // the grace period of two seconds ran first
  m.cli();
  EXPECT_THROW(m.idle(), MachineFault);
}

}  // namespace
}  // namespace pc
