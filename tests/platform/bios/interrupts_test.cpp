// The BIOS's handling of the AT's second interrupt controller for programs written for IRQ 2.
#include <gtest/gtest.h>

#include "tests/platform/bios/pc_fixture.h"

namespace pc::testing {
namespace {

TEST(Interrupts, Irq9ReachesTheIrq2VectorWithTheSlaveAcknowledged) {
  Pc pc;
  int calls = 0;
  pc.m.placeEntry(FarPtr(0x2000, 0), [&](Regs&) {
    ++calls;
    EXPECT_EQ(pc.m.pic().slave().isr(), 0) << "the BIOS ended it at the slave first";
    pc.m.out(0x20, 0x20);  // a handler for IRQ 2 ends it at the master
  });
  pc.m.setVector(0x0A, FarPtr(0x2000, 0));
  pc.m.out(0xA1, uint8_t(pc.m.in(0xA1) & ~0x02));
  pc.m.out(0x21, uint8_t(pc.m.in(0x21) & ~0x04));
  pc.m.pic().raiseIrq(9);
  pc.m.boundary();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pc.m.pic().master().isr(), 0);
}

}  // namespace
}  // namespace pc::testing
