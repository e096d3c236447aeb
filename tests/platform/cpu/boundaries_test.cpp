// Where the CPU stops between instructions: interrupts wait for the instruction after STI, and
// a host write over code the engine translated but had not reached yet is seen when that code
// runs again.
#include <gtest/gtest.h>

#include <memory>

#include "platform/machine/machine.h"
#include "tests/support/real_code.h"

namespace pc {
namespace {

enum class Routine { StiHalt, Straight, StraightPatch, StiLoop, NoteCx, NotedCx, SelfWriter };
constexpr uint16_t kBoundaryCode = 0x2345;
constexpr Nanos kInstruction = kSecond / CpuSpeed::kDefaultRate;  // 40 ns

// Raises IRQ 3 once, after a number of instructions from the start.
struct IrqAfter : TimedDevice {
  InterruptControllers& pic;
  Nanos at;
  bool fired = false;
  IrqAfter(InterruptControllers& p, Nanos when) : pic(p), at(when) {}
  Nanos nextEvent() const override { return fired ? kNever : at; }
  void advance(Nanos now) override {
    if (!fired && now >= at) {
      fired = true;
      pic.raiseIrq(3);
    }
  }
};

struct CpuBoundaries : ::testing::Test {
  Machine m;
  IrqAfter* device = nullptr;
  void SetUp() override {
    m.mem().write(FarPtr(kBoundaryCode, 0).linear(), ordane::test::readRealProgram("CPU_BOUNDARIES.BIN"));
    // The timer's interrupt ends at once, so that a HLT that missed its interrupt waits for it.
    m.setVector(0x08, m.placeEntry(FarPtr(0x3000, 0), [this](Regs&) { m.out(0x20, 0x20); }));
  }
  void TearDown() override {
    if (device) m.removeTimedDevice(device);
    delete device;
  }
  uint16_t offset(Routine r) { return m.mem().rw(FarPtr(kBoundaryCode, uint16_t(2 * int(r)))); }
  // IRQ 3 after that many instructions, to the native handler when one is given.
  void irqAfter(int instructions, HostFn handler) {
    device = new IrqAfter(m.pic(), m.clock().now() + instructions * kInstruction);
    m.addTimedDevice(device);
    if (handler) m.setVector(0x0B, m.placeEntry(FarPtr(0x3000, 8), std::move(handler)));
  }
  Regs call(Routine routine) {
    Regs r;
    m.farCall(FarPtr(kBoundaryCode, offset(routine)), r);
    return r;
  }
};

TEST_F(CpuBoundaries, AnInterruptDueAtStiWaitsForTheInstructionAfterIt) {
  Nanos handled = -1;
  irqAfter(4, [&](Regs&) {  // CLI, NOP, NOP, STI: due as HLT comes next
    handled = m.clock().now();
    m.out(0x20, 0x20);
  });
  const Nanos start = m.clock().now();
  call(Routine::StiHalt);
  EXPECT_GE(handled, start + 4 * kInstruction);
  EXPECT_LE(handled, start + 5 * kInstruction) << "taken by the HLT";
  EXPECT_LT(m.clock().now(), start + kMillisecond) << "the interrupt woke the HLT after STI, not the timer's next";
}

TEST_F(CpuBoundaries, AnInterruptWaitsForOneInstructionAfterStiAndNoMore) {
  irqAfter(6, nullptr);  // the MOV, the STI and four passes of a LOOP to itself
  m.setVector(0x0B, FarPtr(kBoundaryCode, offset(Routine::NoteCx)));
  call(Routine::StiLoop);
  EXPECT_TRUE(device->fired);
  const uint16_t noted = m.mem().rw(FarPtr(kBoundaryCode, offset(Routine::NotedCx)));
  EXPECT_GE(noted, 1000 - 6) << "taken inside the loop, whose instruction follows an STI byte";
  EXPECT_LE(noted, 1000 - 4);
}

TEST_F(CpuBoundaries, AHostWriteIntoABlockNotYetReachedIsSeenWhenTheBlockRunsAgain) {
  const uint16_t patch = offset(Routine::StraightPatch);
  irqAfter(3, [&](Regs&) {  // after three MOVs of the block: its last MOV gets another value
    m.mem().ww(FarPtr(kBoundaryCode, patch).linear(), 0x55);
    m.out(0x20, 0x20);
  });
  EXPECT_EQ(call(Routine::Straight).si, 0x55) << "the code after the boundary runs as written now";
  EXPECT_TRUE(device->fired);
  Regs again = call(Routine::Straight);
  EXPECT_EQ(again.ax, 1);
  EXPECT_EQ(again.si, 0x55) << "the whole block, run from its start, runs as written now";
}

// Real code that writes beside its own code, run more than once, makes the engine keep a map
// of that page's code; a machine that goes leaves none of it behind (the sanitizer build looks
// for leaks).
TEST(CpuEngine, AMachineWhoseCodeWroteBesideItselfLeavesNothingAllocated) {
  auto m = std::make_unique<Machine>();
  m->mem().write(FarPtr(kBoundaryCode, 0).linear(), ordane::test::readRealProgram("CPU_BOUNDARIES.BIN"));
  const FarPtr writer(kBoundaryCode, m->mem().rw(FarPtr(kBoundaryCode, 2 * int(Routine::SelfWriter))));
  for (int i = 0; i < 4; ++i) {
    Regs r;
    m->farCall(writer, r);
    EXPECT_EQ(r.cx, 0);
  }
  m.reset();
}

}  // namespace
}  // namespace pc
