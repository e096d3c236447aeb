// Load and execute: built-in children, their PSP and environment, exit codes, load errors.
#include <sys/stat.h>

#include "platform/dos/layout.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

using namespace std::string_literals;

// Built-in programs written as lambdas run inside the emulated machine and copy what they observe
// into fixture fields, which the tests check after dos->run returns. Most tests start PARENT.EXE,
// which loads childPath through DOS and records the result, the exit code, the current PSP and the
// free memory on both sides of the call. CHILD.EXE fills in this struct from its entry registers,
// its PSP and two INT 21h calls. Since the parent reads childPath only when it runs, a test must
// set it before dos->run.
struct ChildView {
  uint16_t psp = 0, parentField = 0, envSeg = 0, handleCount = 0, currentPsp = 0;
  FarPtr handlePointer, dta;
  std::string tail, env;
  uint16_t ds = 0, es = 0, cs = 0;
};

class ExecTest : public DosFixture {
 protected:
  void SetUp() override {
    addProgram("CHILD.EXE", [this](Machine& mm, Regs& entry, Program&) {
      Memory& mem = mm.mem();
      uint16_t psp = entry.ds;
      seen.psp = psp;
      seen.ds = entry.ds;
      seen.es = entry.es;
      seen.cs = entry.cs;
      seen.parentField = mem.rw(FarPtr(psp, 0x16));
      seen.envSeg = mem.rw(FarPtr(psp, 0x2C));
      seen.handleCount = mem.rw(FarPtr(psp, 0x32));
      seen.handlePointer = mem.rfar(FarPtr(psp, 0x34));
      // The PSP holds the command tail as a length byte at 80h with the text from 81h, so " hello
      // world" is read as 12 characters.
      uint8_t n = mem.rb(FarPtr(psp, 0x80));
      for (uint8_t i = 0; i < n; ++i) seen.tail.push_back(char(mem.rb(FarPtr(psp, uint16_t(0x81 + i)))));
      // Copies a fixed 200 bytes, zeros included, because the program path lies behind the double
      // zero that ends the variables. Bytes past the block's end may follow, so tests compare a
      // prefix or search.
      for (uint16_t i = 0; i < 200; ++i) seen.env.push_back(char(mem.rb(FarPtr(seen.envSeg, i))));
      Regs r;
      r.ah = 0x62;
      seen.currentPsp = call21(mm, r).bx;
      r.ah = 0x2F;
      Regs d = call21(mm, r);
      seen.dta = FarPtr(d.es, d.bx);
      return 42;
    });
    addProgram("PARENT.EXE", [this](Machine& mm, Regs& entry, Program&) {
      parentPsp = entry.ds;
      // Measured again after the exec: equal values show that the child's memory and environment
      // were released, or that a failed load left nothing allocated.
      freeBefore = largestFree(mm);
      Regs r = exec(mm, entry.ds, childPath, " hello world");
      execCf = r.cf();
      execAx = r.ax;
      freeAfter = largestFree(mm);
      code = exitCodeWord(mm);
      Regs p;
      p.ah = 0x62;
      pspAfter = call21(mm, p).bx;
      return 0;
    });
  }

  ChildView seen;
  std::string childPath = "Z:\\CHILD.EXE";
  uint16_t parentPsp = 0, freeBefore = 0, freeAfter = 0, code = 0, pspAfter = 0, execAx = 0;
  // Starts as true so that a parent that never ran cannot pass for a successful exec.
  bool execCf = true;
};

TEST_F(ExecTest, BuiltInChildGetsItsPspEnvironmentAndTailAndReturnsItsExitCode) {
  boot(DosConfig{.environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\", "TEMP=C:\\TMP"}});
  ASSERT_EQ(dos->run("Z:\\PARENT.EXE", ""), 0);

  ASSERT_FALSE(execCf) << "exec error " << execAx;
  EXPECT_EQ(code, 42);  // AH = 0: normal termination
  EXPECT_EQ(pspAfter, parentPsp);
  EXPECT_EQ(freeAfter, freeBefore) << "the child's blocks are freed";

  EXPECT_EQ(seen.ds, seen.psp);
  EXPECT_EQ(seen.es, seen.psp);
  // The PSP takes 100h bytes, which is 10h paragraphs, and the program image begins right behind
  // it.
  EXPECT_EQ(seen.cs, seen.psp + 0x10);
  EXPECT_EQ(seen.parentField, parentPsp);
  EXPECT_EQ(seen.currentPsp, seen.psp);
  EXPECT_EQ(seen.dta, FarPtr(seen.psp, 0x80));
  EXPECT_EQ(seen.handleCount, 20);
  EXPECT_EQ(seen.handlePointer, FarPtr(seen.psp, 0x18));
  EXPECT_EQ(seen.tail, " hello world");
  // The s suffix keeps the embedded zeros. After the double zero come a little-endian word of 1
  // and the program's full path.
  std::string expectedEnv = "COMSPEC=Z:\\COMMAND.COM\0PATH=Z:\\\0TEMP=C:\\TMP\0\0\x01\0Z:\\CHILD.EXE\0"s;
  EXPECT_EQ(seen.env.substr(0, expectedEnv.size()), expectedEnv);
}

TEST_F(ExecTest, ChildOnMappedDriveIsFoundByItsFileNameAndSeesItsFullPath) {
  std::filesystem::create_directories(c.path() / "apps");
  // Two bytes are no loadable program; the exit code of 42 shows that the built-in of the same
  // file name ran instead.
  writeFile("apps/child.exe", "MZ");
  childPath = "C:\\APPS\\CHILD.EXE";
  boot();
  ASSERT_EQ(dos->run("Z:\\PARENT.EXE", ""), 0);
  ASSERT_FALSE(execCf) << "exec error " << execAx;
  EXPECT_EQ(code, 42);
  EXPECT_NE(seen.env.find("\x01\0C:\\APPS\\CHILD.EXE\0"s), std::string::npos);
}

struct LoadError {
  const char* path;
  uint16_t error;
};

class ExecErrorTest : public ExecTest, public ::testing::WithParamInterface<LoadError> {};

TEST_P(ExecErrorTest, GivesDosErrorCode) {
  writeFile("data.txt", "not a program");
  childPath = GetParam().path;
  boot();
  ASSERT_EQ(dos->run("Z:\\PARENT.EXE", ""), 0);
  EXPECT_TRUE(execCf);
  EXPECT_EQ(execAx, GetParam().error);
  EXPECT_EQ(freeAfter, freeBefore);
}

// An unmapped drive gives 2 here even though CHILD.EXE is a registered name, while a file that
// exists but is no executable gives 11.
INSTANTIATE_TEST_SUITE_P(Paths, ExecErrorTest,
                         ::testing::Values(LoadError{"C:\\MISSING.EXE", 2}, LoadError{"Z:\\NOSUCH.EXE", 2},
                                           LoadError{"", 2}, LoadError{"Q:\\CHILD.EXE", 2},
                                           LoadError{"C:\\DATA.TXT", 11}));

TEST_F(ExecTest, ChildThatDoesNotFitGivesError8) {
  addProgram(
      "HUGE.EXE", [](Machine&, Regs&, Program&) { return 0; }, 0xF000);
  childPath = "Z:\\HUGE.EXE";
  boot();
  ASSERT_EQ(dos->run("Z:\\PARENT.EXE", ""), 0);
  EXPECT_TRUE(execCf);
  EXPECT_EQ(execAx, 8);
  EXPECT_EQ(freeAfter, freeBefore);
}

TEST_F(ExecTest, RunReturnsNegatedLoadErrorAndRunsForcedProgramUnderGivenPath) {
  boot();
  EXPECT_EQ(dos->run("C:\\NOWHERE.EXE", "").error(), doserr::kFileNotFound);
  // The third argument names the program to run, so no file has to exist at the path, which still
  // reaches the child's environment.
  EXPECT_EQ(dos->run("C:\\TOOLS\\OTHER.EXE", " x", programs.find("CHILD.EXE")), 42);
  EXPECT_NE(seen.env.find("C:\\TOOLS\\OTHER.EXE"), std::string::npos);
  EXPECT_EQ(seen.parentField, dos->rootPsp());
  EXPECT_EQ(dos->currentPsp(), dos->rootPsp());
}

TEST_F(ExecTest, ExplicitEnvironmentBlockIsCopied) {
  std::string env;
  addProgram("ENVPAR.EXE", [&](Machine& mm, Regs& entry, Program&) {
    Regs a;
    a.ah = 0x48;
    a.bx = 2;
    uint16_t seg = call21(mm, a).ax;
    mm.mem().writez(FarPtr(seg, 0), "ONLY=THIS");
    // The text fills offsets 0 to 8 and its terminator 9; this second zero at 10 ends the block.
    mm.mem().wb(FarPtr(seg, 10), 0);
    exec(mm, entry.ds, "Z:\\CHILD.EXE", "", seg);
    return 0;
  });
  boot();
  dos->run("Z:\\ENVPAR.EXE", "");
  // 14 bytes are 9 of text, 2 zeros, the 2-byte count and the first letter of the path.
  EXPECT_EQ(seen.env.substr(0, 14), "ONLY=THIS\0\0\x01\0Z"s);
}

TEST_F(ExecTest, EnvironmentWithoutEndGivesError10) {
  uint16_t error = 0;
  addProgram("BADENV.EXE", [&](Machine& mm, Regs& entry, Program&) {
    Regs a;
    a.ah = 0x48;
    a.bx = 0x900;  // 36 KiB of text without a double zero
    uint16_t seg = call21(mm, a).ax;
    // 900h paragraphs are 9000h bytes, so the fill covers the whole allocated block and leaves no
    // zero in it.
    mm.mem().fill(uint32_t(seg) << 4, 0x9000, 'A');
    Regs r = exec(mm, entry.ds, "Z:\\CHILD.EXE", "", seg);
    error = r.cf() ? r.ax : 0;
    return 0;
  });
  boot();
  dos->run("Z:\\BADENV.EXE", "");
  EXPECT_EQ(error, 10);
  EXPECT_EQ(seen.psp, 0) << "the child never ran";
}

}  // namespace
}  // namespace pc::test
