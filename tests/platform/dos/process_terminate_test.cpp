// Ending a program: 4Ch from deep inside its code, the exit chain, main returning, INT 20h.
#include <vector>

#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

// Runs small programs that each end in a different way and checks what their parent finds
// afterwards: exit word, free memory, vectors and current PSP. The programs write to log as they
// go, so its order shows which handlers ran and when the stack was unwound. An entry written after
// a terminating call would show that control came back, which must not happen.
class TerminateTest : public DosFixture {
 protected:
  std::vector<std::string> log;
};

// Logs from its destructor, so each entry proves that a stack frame of the program was really
// unwound, not just abandoned.
struct Guard {
  std::vector<std::string>& log;
  ~Guard() { log.push_back("unwound"); }
};

// Stacks one Guard for each level before it terminates: depth 3 gives four, for 3, 2, 1 and 0.
void terminateDeep(Machine& m, int depth, std::vector<std::string>& log) {
  Guard g{log};
  if (depth > 0) return terminateDeep(m, depth - 1, log);
  Regs r;
  r.ax = 0x4C05;
  m.intr(0x21, r);
  log.push_back("after 4Ch");  // never reached
}

TEST_F(TerminateTest, DeepTerminateRunsExitChainFirstThenUnwindsToParent) {
  uint16_t parentFree = 0, childFree = 0;
  addProgram("DEEP.EXE", [&](Machine& mm, Regs&, Program& self) {
    self.exitProc = [&] {
      log.push_back("first handler, code " + std::to_string(self.exitCode));
      // Both handlers still see the 5 from 4C05h; this later change is what the parent reads as 9.
      self.exitCode = 9;
    };
    auto previous = std::move(self.exitProc);
    // The handler installed last runs first. Putting the earlier one back into exitProc while it
    // runs is what gets that one called next.
    self.exitProc = [&, previous]() mutable {
      log.push_back("second handler, code " + std::to_string(self.exitCode));
      self.exitProc = previous;  // chain on, as a handler that put itself in front does
    };
    Regs a;
    a.ah = 0x48;
    a.bx = 0x10;
    call21(mm, a);  // a block the kernel must free at exit
    // Measured while the extra block is held, so that the later comparison shows there was
    // something to give back.
    childFree = largestFree(mm);
    terminateDeep(mm, 3, log);
    return 1;
  });
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    parentFree = largestFree(mm);
    Regs r = exec(mm, entry.ds, "Z:\\DEEP.EXE", "");
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(exitCodeWord(mm), 9);
    EXPECT_EQ(largestFree(mm), parentFree);
    return 0;
  });
  boot();
  EXPECT_EQ(dos->run("Z:\\TOP.EXE", ""), 0);
  // Both handlers come before the first "unwound": the exit chain still runs with the program's
  // whole stack alive.
  std::vector<std::string> expected = {
      "second handler, code 5", "first handler, code 5", "unwound", "unwound", "unwound", "unwound"};
  EXPECT_EQ(log, expected);
  EXPECT_LT(childFree, parentFree);
  // The program left from inside its INT 21h, so the kernel itself has to bring the count and the
  // interrupt flag back.
  EXPECT_EQ(dos->inDos(), 0);
  EXPECT_TRUE(m.interruptsEnabled());
}

TEST_F(TerminateTest, ReturningFromMainCountsAsTerminateWithThatCode) {
  addProgram("RET.EXE", [&](Machine&, Regs&, Program& self) {
    // The value returned from main must already be in exitCode when the chain runs.
    self.exitProc = [&] { log.push_back("exit " + std::to_string(self.exitCode)); };
    return 17;
  });
  boot();
  EXPECT_EQ(dos->run("Z:\\RET.EXE", ""), 17);
  EXPECT_EQ(log, std::vector<std::string>{"exit 17"});
}

TEST_F(TerminateTest, TerminateInsideExitHandlerEndsWithItsCode) {
  addProgram("TWICE.EXE", [&](Machine& mm, Regs&, Program& self) {
    // The nested 4Ch replaces the 3 from main. The handler never takes itself out of exitProc, so
    // calling it anew for each end would not finish.
    self.exitProc = [&mm] {
      Regs r;
      r.ax = 0x4C21;
      mm.intr(0x21, r);
    };
    return 3;
  });
  boot();
  EXPECT_EQ(dos->run("Z:\\TWICE.EXE", ""), 0x21);
}

TEST_F(TerminateTest, Int20AndDefaultCtrlCEndTheProgram) {
  addProgram("I20.EXE", [&](Machine& mm, Regs&, Program&) {
    Regs r;
    mm.intr(0x20, r);
    log.push_back("after INT 20h");
    return 4;
  });
  addProgram("BRK.EXE", [&](Machine& mm, Regs&, Program&) {
    Regs r;
    mm.intr(0x23, r);
    log.push_back("after INT 23h");
    return 4;
  });
  uint16_t brkWord = 0;
  // BRK runs under a parent that reads the whole exit word, since run() gives the code without the
  // type in the high byte.
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    exec(mm, entry.ds, "Z:\\BRK.EXE", "");
    brkWord = exitCodeWord(mm);
    return 0;
  });
  boot();
  EXPECT_EQ(dos->run("Z:\\I20.EXE", ""), 0);
  EXPECT_EQ(dos->run("Z:\\TOP.EXE", ""), 0);
  EXPECT_EQ(brkWord, 0x0100);  // type 1: ended by Ctrl-C
  EXPECT_TRUE(log.empty());
}

TEST_F(TerminateTest, VectorsTwentyTwoToTwentyFourAreRestoredFromThePsp) {
  FarPtr before;
  addProgram("HOOK.EXE", [&](Machine& mm, Regs& entry, Program&) {
    // The handler sits in the program's own segment, so a vector left pointing at it would outlast
    // the memory it is in.
    FarPtr handler = mm.placeEntry(
        FarPtr(entry.cs, 0x20), [](Regs&) {}, entry.ds);
    Regs r;
    r.ax = 0x2523;
    r.ds = handler.seg;
    r.dx = handler.off;
    mm.intr(0x21, r);
    return 0;
  });
  boot();
  before = m.vector(0x23);
  dos->run("Z:\\HOOK.EXE", "");
  EXPECT_EQ(m.vector(0x23), before);
}

TEST_F(TerminateTest, EndingAnOuterProgramFromItsChildEndsBoth) {
  uint16_t topFree = 0, word = 0;
  addProgram("INNER.EXE", [&](Machine& mm, Regs& entry, Program&) {
    Regs set;
    set.ah = 0x50;
    set.bx = mm.mem().rw(FarPtr(entry.ds, 0x16));  // the parent
    // With the parent's PSP current, the 4Ch below ends MIDDLE, although INNER is the one running.
    mm.intr(0x21, set);
    Regs end;
    end.ax = 0x4C08;
    mm.intr(0x21, end);
    return 1;
  });
  addProgram("MIDDLE.EXE", [&](Machine& mm, Regs& entry, Program& self) {
    self.exitProc = [&] { log.push_back("middle exit chain"); };
    exec(mm, entry.ds, "Z:\\INNER.EXE", "");
    log.push_back("middle went on");
    return 2;
  });
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    topFree = largestFree(mm);
    exec(mm, entry.ds, "Z:\\MIDDLE.EXE", "");
    word = exitCodeWord(mm);
    // The memory of both programs has to be back, not only that of the one whose PSP was current.
    EXPECT_EQ(largestFree(mm), topFree);
    Regs p;
    p.ah = 0x62;
    EXPECT_EQ(call21(mm, p).bx, entry.ds);
    return 0;
  });
  boot();
  EXPECT_EQ(dos->run("Z:\\TOP.EXE", ""), 0);
  // The code INNER passed to 4Ch arrives at TOP as the result of MIDDLE, whose own return of 2 is
  // never reached.
  EXPECT_EQ(word, 8);
  EXPECT_EQ(log, std::vector<std::string>{"middle exit chain"});
}

}  // namespace
}  // namespace pc::test
