// Terminate and stay resident, and ending a resident program later from another program
// (set its PSP current, point its terminate address at a continuation, 4Ch), as an unloader
// does.
#include <memory>

#include "platform/dos/layout.h"
#include "platform/dos/memory_blocks.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

constexpr uint8_t kVec = 0x60;
constexpr uint16_t kKeep = 0x20;

class ResidentTest : public DosFixture {
 protected:
  void SetUp() override {
    // Hooks INT 60h with a handler in its own block that counts calls, then stays resident.
    addProgram("TSR.EXE", [this, token = alive](Machine& mm, Regs& entry, Program&) {
      residentPsp = entry.ds;
      handler = mm.placeEntry(
          FarPtr(entry.cs, 0x40), [this](Regs& r) { r.ax = uint16_t(++calls); }, entry.ds);
      Regs set;
      set.ax = 0x2500 | kVec;
      set.ds = handler.seg;
      set.dx = handler.off;
      mm.intr(0x21, set);
      Regs keep;
      keep.ax = 0x3103;
      keep.dx = kKeep;
      mm.intr(0x21, keep);
      ADD_FAILURE() << "31h returned";
      return 1;
    });
    // Ends the resident program, as an unloader does, and continues at its own entry point.
    addProgram("UNLOAD.EXE", [this](Machine& mm, Regs& entry, Program&) {
      uint16_t me = entry.ds;
      unloaderPsp = me;
      Memory& mem = mm.mem();
      Regs restore;
      restore.ax = 0x2500 | kVec;
      mm.intr(0x21, restore);  // 0000:0000, what the vector held before
      FarPtr continuation = mm.placeEntry(
          FarPtr(entry.cs, 0x40),
          [this, &mm](Regs&) {
            Regs q;
            q.ah = 0x62;
            mm.intr(0x21, q);
            pspInContinuation = q.bx;
            residentBlockOwner = mcb::read(mm.mem(), uint16_t(residentPsp - 1)).owner;
            Regs end;
            end.ax = 0x4C07;
            mm.intr(0x21, end);
          },
          me);
      mem.wfar(FarPtr(residentPsp, 0x0A), continuation);
      mem.ww(FarPtr(residentPsp, 0x16), me);
      Regs set;
      set.ah = 0x50;
      set.bx = residentPsp;
      mm.intr(0x21, set);
      Regs end;
      end.ax = 0x4C00;
      mm.intr(0x21, end);
      ADD_FAILURE() << "4Ch returned to the unloader";
      return 1;
    });
  }

  std::shared_ptr<int> alive = std::make_shared<int>(0);
  uint16_t residentPsp = 0, unloaderPsp = 0, pspInContinuation = 0, residentBlockOwner = 0xFFFF;
  FarPtr handler;
  int calls = 0;
};

TEST_F(ResidentTest, HandlerKeepsWorkingAfterTsrAndBlockShrinks) {
  boot();
  uint16_t freeBefore = largestFree(m);
  EXPECT_EQ(dos->run("Z:\\TSR.EXE", ""), 3);
  EXPECT_EQ(exitCodeWord(m), 0x0303);
  EXPECT_EQ(dos->currentPsp(), dos->rootPsp());

  mcb::Header h = mcb::read(m.mem(), uint16_t(residentPsp - 1));
  EXPECT_EQ(h.owner, residentPsp);
  EXPECT_EQ(h.size, kKeep);
  EXPECT_LT(largestFree(m), freeBefore);

  Regs r;
  m.intr(kVec, r);
  m.intr(kVec, r);
  EXPECT_EQ(r.ax, 2);
  EXPECT_EQ(alive.use_count(), 3) << "the resident's Program object lives on";
}

TEST_F(ResidentTest, TerminatingResidentFromAnotherProgramFreesItAndContinuesThere) {
  boot();
  uint16_t freeAtStart = largestFree(m);
  ASSERT_EQ(dos->run("Z:\\TSR.EXE", ""), 3);
  size_t liveWhileResident = m.hostCalls().liveCount();

  EXPECT_EQ(dos->run("Z:\\UNLOAD.EXE", ""), 7);
  EXPECT_EQ(pspInContinuation, unloaderPsp) << "the parent set in the resident's PSP is current";
  EXPECT_EQ(residentBlockOwner, mcb::kOwnerFree);
  EXPECT_EQ(dos->currentPsp(), dos->rootPsp());
  EXPECT_EQ(largestFree(m), freeAtStart) << "all memory is back";
  EXPECT_EQ(alive.use_count(), 2) << "the resident's Program object is gone";
  EXPECT_LT(m.hostCalls().liveCount(), liveWhileResident);

  Regs r;
  EXPECT_THROW(m.callInterrupt(handler, r), MachineFault) << "the resident's code no longer exists";
}

}  // namespace
}  // namespace pc::test
