/*
 * Starts the whole program with a command tail and judges it by exit code, console output and
 * final screen. The interrupt vectors recorded before and after a run must agree, so every tested
 * way out has to put them back. A last test checks the memory block that the program asks for.
 */
#include "editor/ui/program.h"

#include "tests/editor/ui/program_rig.h"

namespace kavelo::testing {
namespace {

using Program = KaveloRun;

TEST_F(Program, InvalidArgumentWritesTheLineAndEndsWith100) {
  EXPECT_EQ(run(" /bogus"), 100);
  EXPECT_EQ(line(0), "invalid parameter \"/bogus\"");
  EXPECT_EQ(line(1), "");
  EXPECT_EQ(after, before);
}

// Good command lines go on to the editor's start-up, which ends this bare machine in its own way.
TEST_F(Program, CommandLineResultsDecideTheExitCode) {
  struct Case {
    const char* tail;
    bool invalid;
    int code;  // for the invalid and help results
  };
  // A code of -1 means that the exit code is not checked; only the absence of the error line
  // counts there.
  const Case cases[] = {
      {"", false, -1},
      {" /NOFILES /update", false, -1},
      {" /Files:x", true, 100},
      {" /bogus /HELP", true, 100},
      {" /HELP /bogus", false, 0},
      {" /?", false, 0},
  };
  for (const Case& c : cases) {
    int rc = run(c.tail, {80, 50});
    if (c.code >= 0) {
      EXPECT_EQ(rc, c.code) << c.tail;
    }
    EXPECT_EQ(screenHas("invalid parameter"), c.invalid) << c.tail;
    EXPECT_EQ(after, before) << c.tail;
  }
  // This reads the screen of the last case, so "/?" has to stay at the end of the table.
  EXPECT_EQ(line(0), "Tesselva (KAVELO), version 0.9.7");  // /? on 50 rows, from the first row
  EXPECT_EQ(line(1), "");
}

TEST_F(Program, OldDosGetsTheVersionLineAndExitCode1BeforeTheScreenChanges) {
  // DOS returns the major version in the low byte: 1E03h is major 3, minor 30.
  EXPECT_EQ(run(" /bogus", {}, 0x1E03), 1);
  EXPECT_EQ(console, "This program requires DOS 4.00+. Your version says it is DOS 3.30\r\n");
  for (const auto& l : lines()) EXPECT_EQ(l, "");
  EXPECT_EQ(after, before);
}

TEST_F(Program, DosVersionFourAndTheUnknownVersionStart) {
  for (uint16_t version : {uint16_t(0x0004), uint16_t(0x0A07), uint16_t(0xFFFF)}) {
    EXPECT_EQ(run(" /bogus", {}, version), 100) << std::hex << version;
    EXPECT_EQ(console, "");
    EXPECT_EQ(line(0), "invalid parameter \"/bogus\"");
  }
}

TEST(ProgramInfo, MemoryBlockCoversTheFixedPartsAndTheHeapBudgetWithinItsLimits) {
  struct Case {
    uint32_t heap, budget;
  };
  // The heap request is held between 51200 and 204800 bytes and rounded up to paragraphs: 100001
  // bytes take 100016 / 16 = 6251.
  for (Case c :
       {Case{204800, 204800}, Case{51200, 51200}, Case{1000, 51200}, Case{1u << 30, 204800}, Case{100001, 100001}}) {
    pc::ProgramInfo info = programInfo(c.heap);
    EXPECT_EQ(info.fileName, "KAVELO.EXE");
    EXPECT_EQ(info.paragraphs, kFixedParagraphs + (c.budget + 15) / 16) << c.heap;
  }
  // The stack alone takes 50,000 bytes.
  EXPECT_GE(uint32_t(kFixedParagraphs) * 16, 50000u + 0x1300u);
  EXPECT_NE(programInfo().create(), nullptr);
}

}  // namespace
}  // namespace kavelo::testing
