// The kernel's bookkeeping: InDOS, the swappable data area, the list of lists, the version,
// vectors and the DTA.
#include "platform/dos/dos_interface.h"
#include "platform/dos/layout.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

using namespace doslayout;

// Boots the kernel, calls it through INT 21h from the host and from small built-in programs, and
// holds the returned registers against emulated memory. Addresses that a call gives back are
// followed into memory, where the bytes are compared with the doslayout constants and with what
// the dos object reports itself. Functions set with setFunction let a test look at the kernel
// while a call is still running.
class KernelTest : public DosFixture {};

TEST_F(KernelTest, InDosCountsWhileAFunctionRunsAndIsClearInsideAChild) {
  boot();
  std::vector<int> seen;
  dos->setFunction(0xE0, [&](Regs&) { seen.push_back(dos->inDos()); });
  addProgram("CHILD.EXE", [&](Machine& mm, Regs&, Program&) {
    seen.push_back(dos->inDos());
    Regs r;
    r.ah = 0xE0;
    mm.intr(0x21, r);
    return 0;
  });
  addProgram("TOP.EXE", [&](Machine& mm, Regs& entry, Program&) {
    exec(mm, entry.ds, "Z:\\CHILD.EXE", "");
    seen.push_back(dos->inDos());
    return 0;
  });
  Regs r;
  r.ah = 0xE0;
  m.intr(0x21, r);
  dos->run("Z:\\TOP.EXE", "");
  // In order: inside the host's call, CHILD on entry, inside CHILD's own call, TOP after the EXEC.
  // CHILD starts with 0 although its parent's EXEC has not returned yet.
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(dos->inDos(), 0);
}

TEST_F(KernelTest, SwappableDataAreaAddressAndSizesAndInDosByteInIt) {
  boot();
  Regs r;
  r.ax = 0x5D06;
  r = call21(m, r);
  EXPECT_FALSE(r.cf());
  EXPECT_EQ(FarPtr(r.ds, r.si), FarPtr(kSdaSeg, 0));
  EXPECT_EQ(r.cx, kSdaInDosSize);
  EXPECT_EQ(r.dx, kSdaAlwaysSize);
  uint8_t inside = 0;
  // The byte is read from within a function because it is 0 again once the call returns; r still
  // holds the area's address from 5D06h.
  dos->setFunction(0xE1, [&](Regs&) { inside = m.mem().rb(FarPtr(r.ds, uint16_t(r.si + 1))); });
  Regs q;
  q.ah = 0xE1;
  call21(m, q);
  EXPECT_EQ(inside, 1);
  // The current PSP is kept in the area itself.
  EXPECT_EQ(m.mem().rw(FarPtr(kSdaSeg, sda::kCurrentPsp)), dos->currentPsp());
}

TEST_F(KernelTest, ListOfListsPointsAtFirstMcbWordAndNulHeader) {
  boot();
  Regs r;
  r.ah = 0x52;
  r = call21(m, r);
  FarPtr lol(r.es, r.bx);
  EXPECT_EQ(lol, FarPtr(kListOfListsSeg, kListOfListsOff));
  uint16_t first = m.mem().rw(FarPtr(r.es, uint16_t(r.bx - 2)));
  EXPECT_EQ(first, kFirstMcbSeg);
  // The word before the list is a segment, so it is shifted to a linear address. 'M' marks a block
  // that has others after it.
  EXPECT_EQ(m.mem().rb(uint32_t(first) << 4), 'M');
  std::string nulName;
  // The NUL device header is embedded at offset 22h and its name starts 0Ah into it, so the eight
  // characters begin at 2Ch.
  for (uint16_t i = 0; i < 8; ++i) nulName.push_back(char(m.mem().rb(lol + uint16_t(0x22 + 0x0A + i))));
  EXPECT_EQ(nulName, "NUL     ");
}

// Both words are packed as function 30h returns them, major version in AL and minor in AH: 0x1606
// is 6.22 and 0x1E03 is 3.30.
struct VersionCase {
  uint16_t configured;
  uint16_t ax;
};

class VersionTest : public DosFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, ReportsConfiguredVersion) {
  boot(DosConfig{.version = GetParam().configured});
  Regs r;
  r.ah = 0x30;
  EXPECT_EQ(call21(m, r).ax, GetParam().ax);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         ::testing::Values(VersionCase{0x1606, 0x1606}, VersionCase{0x1E03, 0x1E03},
                                           VersionCase{0x0004, 0x0004}, VersionCase{0xFFFF, 0xFFFF}));

TEST_F(KernelTest, UnknownFunctionFailsWithError1AndSetsExtendedError) {
  boot();
  Regs r;
  r.ah = 0xEE;
  r = call21(m, r);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, 1);
  // The code outlives the call's registers, so it must be stored as well as returned in AX.
  EXPECT_EQ(dos->extendedError(), 1);
}

TEST_F(KernelTest, VectorsDtaAndCurrentPspRoundTrip) {
  boot();
  Regs set;
  set.ax = 0x2561;
  set.ds = 0x1234;
  set.dx = 0x5678;
  call21(m, set);
  Regs get;
  get.ax = 0x3561;
  get = call21(m, get);
  // The vector goes in through DS:DX and comes back in ES:BX; the low byte of AX, 61h, picks it.
  EXPECT_EQ(FarPtr(get.es, get.bx), FarPtr(0x1234, 0x5678));

  Regs dta;
  dta.ah = 0x1A;
  dta.ds = 0x2000;
  dta.dx = 0x10;
  call21(m, dta);
  Regs q;
  q.ah = 0x2F;
  q = call21(m, q);
  EXPECT_EQ(FarPtr(q.es, q.bx), FarPtr(0x2000, 0x10));

  Regs p;
  p.ah = 0x51;
  EXPECT_EQ(call21(m, p).bx, dos->rootPsp());
}

TEST_F(KernelTest, CtrlBreakFlagAndBootDrive) {
  boot();
  Regs set;
  set.ax = 0x3301;
  set.dl = 1;
  call21(m, set);
  Regs get;
  get.ax = 0x3300;
  EXPECT_EQ(call21(m, get).dl, 1);
  // This local hides the fixture's boot(), which therefore has to be called above it.
  Regs boot;
  boot.ax = 0x3305;
  // Drives count from 1 here, so 3 is C:.
  EXPECT_EQ(call21(m, boot).dl, 3);
}

TEST_F(KernelTest, RootProcessIsItsOwnParentWithEnvironment) {
  boot(DosConfig{.environment = {"A=1"}});
  uint16_t root = dos->rootPsp();
  EXPECT_EQ(m.mem().rw(FarPtr(root, 0x16)), root);
  uint16_t env = m.mem().rw(FarPtr(root, 0x2C));
  EXPECT_EQ(m.mem().readz(FarPtr(env, 0)), "A=1");
  // "A=1" and its zero fill offsets 0 to 3; the second zero at 4 ends the list of strings.
  EXPECT_EQ(m.mem().rb(FarPtr(env, 4)), 0);
}

}  // namespace
}  // namespace pc::test
