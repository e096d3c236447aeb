// Memory blocks through INT 21h 48h, 49h and 4Ah.
#include "platform/dos/layout.h"
#include "platform/dos/memory_blocks.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

// Allocates, frees and resizes blocks through INT 21h on a freshly booted kernel. Each helper
// loads the registers for one function and hands back the registers after it, so a test can read
// carry, the error in AX and the size in BX. The results are then checked against the block
// headers in memory.
class MemoryTest : public DosFixture {
 protected:
  void SetUp() override { boot(); }

  Regs allocate(uint16_t paragraphs) {
    Regs r;
    r.ah = 0x48;
    r.bx = paragraphs;
    return call21(m, r);
  }
  Regs release(uint16_t seg) {
    Regs r;
    r.ah = 0x49;
    r.es = seg;
    return call21(m, r);
  }
  Regs resize(uint16_t seg, uint16_t paragraphs) {
    Regs r;
    r.ah = 0x4A;
    r.es = seg;
    r.bx = paragraphs;
    return call21(m, r);
  }
  // A block's header is the paragraph just below the segment that the program gets.
  mcb::Header header(uint16_t seg) { return mcb::read(m.mem(), uint16_t(seg - 1)); }
};

TEST_F(MemoryTest, AllocateOwnsFreesAndReportsLargestOnFailure) {
  uint16_t total = largestFree(m);
  Regs a = allocate(0x100);
  ASSERT_FALSE(a.cf());
  EXPECT_EQ(header(a.ax).owner, dos->currentPsp());
  EXPECT_EQ(header(a.ax).size, 0x100);
  // Each block costs one paragraph more than was asked for, its header: 0x100 + 1.
  EXPECT_EQ(largestFree(m), total - 0x101);

  Regs big = allocate(0xFFFF);
  EXPECT_TRUE(big.cf());
  EXPECT_EQ(big.ax, 8);
  EXPECT_EQ(big.bx, total - 0x101);

  EXPECT_FALSE(release(a.ax).cf());
  EXPECT_EQ(largestFree(m), total) << "freed neighbours merge again";
}

TEST_F(MemoryTest, ResizeGrowsIntoFreeNeighbourAndShrinks) {
  Regs a = allocate(0x40);
  Regs b = allocate(0x40);
  ASSERT_FALSE(b.cf());
  release(b.ax);
  // The freed neighbour offers 0x40 paragraphs and its header, more than the 0x20 wanted.
  EXPECT_FALSE(resize(a.ax, 0x60).cf());
  EXPECT_EQ(header(a.ax).size, 0x60);
  EXPECT_FALSE(resize(a.ax, 0x10).cf());
  EXPECT_EQ(header(a.ax).size, 0x10);
}

TEST_F(MemoryTest, ResizeBlockedByNeighbourGivesError8AndTheMostPossible) {
  Regs a = allocate(0x40);
  Regs b = allocate(0x20);
  Regs c2 = allocate(0x20);
  ASSERT_FALSE(c2.cf());
  release(b.ax);  // 0x20 + header free behind a, then c2 in the way
  Regs r = resize(a.ax, 0x100);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, 8);
  // 0x61 in all: a's own 0x40, b's 0x20 and b's header, which merging would gain.
  EXPECT_EQ(r.bx, 0x40 + 0x21);
  EXPECT_EQ(header(a.ax).size, 0x40) << "a failed resize leaves the block alone";
}

TEST_F(MemoryTest, BadBlockGivesError9AndBrokenChainError7) {
  Regs a = allocate(0x40);
  EXPECT_EQ(release(uint16_t(a.ax + 1)).ax, 9);
  EXPECT_EQ(resize(0x1234, 4).ax, 9);
  m.mem().wb(uint32_t(a.ax - 1) << 4, 'X');  // a program wrote over the block's header
  Regs r = allocate(0x10);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, 7);
  // The same segment would have been a good block before; with its header damaged the chain error
  // comes first, not error 9.
  EXPECT_EQ(release(a.ax).ax, 7);
}

}  // namespace
}  // namespace pc::test
