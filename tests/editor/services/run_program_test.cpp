// Running a child program, and the vectors swapped around it.
#include <gtest/gtest.h>

#include <string>

#include "editor/services/dos_services.h"
#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

// The fixture registers a child program that runs inside the emulated machine and leaves what it
// sees in the members below. Tests start it through RunProgram and read those members once Run has
// returned; childRuns tells a child that never started from one that saw an empty tail.
class RunProgramTest : public ServicesTest {
 protected:
  RunProgramTest() {
    AddProgram("CHILD.EXE", [this](pc::Machine& m, pc::Regs& entry) {
      ++childRuns;
      pc::Memory& mem = m.mem();
      // DS points at the child's program segment prefix on entry. The command tail's count byte
      // lies at offset 80h there and its text starts at 81h.
      childCount = mem.rb(pc::FarPtr(entry.ds, 0x80));
      childTail.clear();
      // At most 127 characters fit between 81h and the end of the 256-byte prefix. The carriage
      // return ends the text even when the count goes beyond it.
      for (int i = 0; i < childCount && i < 127; ++i) {
        char c = char(mem.rb(pc::FarPtr(entry.ds, uint16_t(0x81 + i))));
        if (c == '\r') break;
        childTail += c;
      }
      // Read while the child is running, because the parent puts its own handler back before the
      // test can look.
      childKeyboard = m.vector(0x09);
      return 3;
    });
  }
  int childRuns = 0;
  int childCount = -1;
  std::string childTail;
  pc::FarPtr childKeyboard;
};

TEST_F(RunProgramTest, BuildsTheTailAndParameterBlockAndRunsTheChild) {
  Run([&](Services& svc) {
    RunProgram(svc, "Z:\\CHILD.EXE", "ABC");
    EXPECT_EQ(svc.DosError, 0);  // the child's exit code 3 is not read
    pc::Memory& mem = svc.m.mem();
    pc::FarPtr tail = svc.Transfer + kXferTail;
    // The count takes in the closing carriage return and zero: three characters of "ABC" plus two
    // make 5. The child still sees "ABC", since it stops at the carriage return.
    EXPECT_EQ(mem.rb(tail), 5);
    EXPECT_EQ(mem.rb(tail + 1), 'A');
    EXPECT_EQ(mem.rb(tail + 3), 'C');
    EXPECT_EQ(mem.rb(tail + 4), 0x0D);
    EXPECT_EQ(mem.rb(tail + 5), 0x00);
    pc::FarPtr params = svc.Transfer + kXferParams;
    // The block holds an environment word, where 0 lets the child inherit the parent's
    // environment, then far pointers at offsets 2, 6 and 10: the tail and two null file control
    // blocks.
    EXPECT_EQ(mem.rw(params), 0);
    EXPECT_EQ(mem.rfar(params + 2), tail);
    EXPECT_TRUE(mem.rfar(params + 6).isNull());
    EXPECT_TRUE(mem.rfar(params + 10).isNull());
  });
  EXPECT_EQ(childRuns, 1);
  EXPECT_EQ(childTail, "ABC");
}

TEST_F(RunProgramTest, DosErrorsOfTheRun) {
  Run([&](Services& svc) {
    RunProgram(svc, "Z:\\MISSING.EXE", "");
    EXPECT_EQ(svc.DosError, 2);
    RunProgram(svc, "", "/C X");  // no COMSPEC
    EXPECT_NE(svc.DosError, 0);
    // With 255 characters the tail and its two closing bytes would count 257, which wraps to 1 in
    // a byte.
    RunProgram(svc, ShortStr(std::string(255, 'A')), ShortStr(std::string(255, 'B')));
    EXPECT_NE(svc.DosError, 0);
    EXPECT_EQ(svc.m.mem().rb(svc.Transfer + kXferPath + 254), 0);  // the 255th character gave way
    EXPECT_EQ(svc.m.mem().rb(svc.Transfer + kXferTail), 255);      // the count stays within its byte
    // A good run after the failures shows that DosError goes back to 0. The run count of 1 below
    // shows that none of the failed calls reached the child.
    RunProgram(svc, "Z:\\CHILD.EXE", "");
    EXPECT_EQ(svc.DosError, 0);
  });
  EXPECT_EQ(childRuns, 1);
}

TEST_F(RunProgramTest, SwapRunVectorsGivesTheChildTheStartUpVectors) {
  pc::FarPtr bios09;
  Run([&](Services& svc) {
    bios09 = svc.m.vector(0x09);
    SaveRunVectors(svc);
    auto startTable = svc.RunVectorTable;
    // The three handlers do nothing; they only need distinct addresses, so that a vector's value
    // tells who owns it.
    pc::FarPtr mine09 = svc.m.placeEntry(
        svc.Transfer + 0x0F00, [](pc::Regs&) {}, svc.Psp);
    pc::FarPtr mine23 = svc.m.placeEntry(
        svc.Transfer + 0x0F08, [](pc::Regs&) {}, svc.Psp);
    pc::FarPtr mine05 = svc.m.placeEntry(
        svc.Transfer + 0x0F10, [](pc::Regs&) {}, svc.Psp);
    SetIntVec(svc, 0x09, mine09);
    SetIntVec(svc, 0x23, mine23);
    SetIntVec(svc, 0x05, mine05);  // not in the list
    EXPECT_EQ(GetIntVec(svc, 0x09), mine09);

    // The swap exchanges the live vectors with the table, so afterwards the table holds the
    // program's handlers. Entry 2 belongs to INT 09h and entry 5 to INT 23h.
    SwapRunVectors(svc);
    EXPECT_EQ(svc.m.vector(0x09), bios09);
    EXPECT_EQ(svc.m.vector(0x23), startTable[5]);
    EXPECT_EQ(svc.m.vector(0x05), mine05);
    EXPECT_EQ(svc.RunVectorTable[2], mine09);
    EXPECT_EQ(svc.RunVectorTable[5], mine23);
    RunProgram(svc, "Z:\\CHILD.EXE", "");
    // The same call undoes the first one, so the two must be paired around the run.
    SwapRunVectors(svc);

    EXPECT_EQ(svc.m.vector(0x09), mine09);
    EXPECT_EQ(svc.m.vector(0x23), mine23);
    for (size_t i = 0; i < RunVectors.size(); ++i) EXPECT_EQ(svc.RunVectorTable[i], startTable[i]) << i;
    SetIntVec(svc, 0x09, bios09);
    SetIntVec(svc, 0x23, startTable[5]);
  });
  EXPECT_EQ(childRuns, 1);
  EXPECT_EQ(childKeyboard, bios09);
}

}  // namespace
}  // namespace kavelo::testing
