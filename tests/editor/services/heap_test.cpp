#include "editor/services/heap.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>

namespace kavelo {
namespace {

TEST(HeapTest, BudgetIsKeptWithinItsLimits) {
  EXPECT_EQ(Heap().Budget(), 204800u);
  EXPECT_EQ(Heap(1000).Budget(), 51200u);
  EXPECT_EQ(Heap(1u << 30).Budget(), 204800u);
  EXPECT_EQ(Heap(60003).Budget(), 60000u);
  Heap h(60000);
  EXPECT_EQ(h.MaxAvail(), 60000u);
  EXPECT_EQ(h.MemAvail(), 60000u);
}

TEST(HeapTest, BlocksAreRoundedToEightBytes) {
  struct Case {
    uint32_t bytes, size;
  };
  for (Case c : {Case{0, 8}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{256, 256}, Case{257, 264}}) {
    Heap h;
    ASSERT_TRUE(h.Reserve(c.bytes));
    EXPECT_EQ(h.MemAvail(), h.Budget() - c.size) << c.bytes;
  }
}

TEST(HeapTest, FirstFitReusesTheLowestHoleAndMergesNeighbours) {
  Heap h(51200);
  uint32_t a = *h.Reserve(100), b = *h.Reserve(100), c = *h.Reserve(100);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 104u);
  EXPECT_EQ(c, 208u);
  h.Release(b, 100);
  EXPECT_EQ(*h.Reserve(40), 104u);  // the hole left by b
  EXPECT_EQ(h.MaxAvail(), 51200u - 312u);
  h.Release(104, 40);
  h.Release(a, 100);  // merges with the 104-byte hole
  EXPECT_EQ(*h.Reserve(200), 0u);
  h.Release(0, 200);
  h.Release(c, 100);  // everything merges back into one block
  EXPECT_EQ(h.MaxAvail(), 51200u);
  EXPECT_EQ(h.MemAvail(), 51200u);
}

TEST(HeapTest, MaxAvailIsTheLargestHoleAndMemAvailTheirSum) {
  Heap h(51200);
  uint32_t a = *h.Reserve(1000);
  *h.Reserve(8);
  uint32_t c = *h.Reserve(2000);
  *h.Reserve(51200 - 1000 - 8 - 2000);
  EXPECT_EQ(h.MaxAvail(), 0u);
  EXPECT_FALSE(h.Reserve(1));
  h.Release(a, 1000);
  h.Release(c, 2000);
  EXPECT_EQ(h.MaxAvail(), 2000u);
  EXPECT_EQ(h.MemAvail(), 3000u);
  EXPECT_FALSE(h.Reserve(2001));
  EXPECT_TRUE(h.Reserve(2000));
}

TEST(HeapTest, HugeRequestsFail) {
  Heap h;
  EXPECT_FALSE(h.Reserve(204801));
  EXPECT_FALSE(h.Reserve(0xFFFFFFFFu));
  EXPECT_EQ(h.MemAvail(), h.Budget());
}

TEST(HeapTest, BadReleasesAreRefused) {
  Heap h(51200);
  uint32_t a = *h.Reserve(16);
  EXPECT_THROW(h.Release(a + 8, 16), std::logic_error);  // overlaps free space
  EXPECT_THROW(h.Release(3, 8), std::logic_error);       // not a block address
  EXPECT_THROW(h.Release(51200, 8), std::logic_error);   // beyond the heap
  EXPECT_THROW(h.Release(0xFFFFFFF8u, 8), std::logic_error);
  h.Release(a, 16);
  EXPECT_THROW(h.Release(a, 16), std::logic_error);  // twice
  EXPECT_EQ(h.MemAvail(), 51200u);
}

// The lowest gap between the live blocks that takes `size` bytes.
std::optional<uint32_t> FirstFit(const std::map<uint32_t, uint32_t>& live, uint32_t budget, uint32_t size) {
  uint32_t end = 0;
  for (auto [address, length] : live) {
    if (address - end >= size) return end;
    end = address + length;
  }
  if (budget - end >= size) return end;
  return std::nullopt;
}

// A long mixed run checked against a plain model: every block is the first fit, the live blocks
// never overlap, and the two figures match the gaps between them.
TEST(HeapTest, BookkeepingMatchesTheBlocksInUse) {
  Heap h(51200);
  std::map<uint32_t, uint32_t> live;  // address -> rounded size
  std::mt19937 rng(7);
  for (int step = 0; step < 5000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      uint32_t bytes = rng() % 700;
      std::optional<uint32_t> expected = FirstFit(live, h.Budget(), Heap::BlockSize(bytes));
      std::optional<uint32_t> a = h.Reserve(bytes);
      ASSERT_EQ(a, expected) << "step " << step;
      if (a) live[*a] = Heap::BlockSize(bytes);
    } else {
      auto it = std::next(live.begin(), long(rng() % live.size()));
      h.Release(it->first, it->second);
      live.erase(it);
    }
    uint32_t end = 0, largest = 0, used = 0;
    for (auto [address, size] : live) {
      ASSERT_GE(address, end);
      largest = std::max(largest, address - end);
      end = address + size;
      used += size;
    }
    largest = std::max(largest, h.Budget() - end);
    ASSERT_EQ(h.MemAvail(), h.Budget() - used);
    ASSERT_EQ(h.MaxAvail(), largest);
  }
}

// The same against the model on heaps of every size, with requests small enough that hundreds
// of holes lie far apart and large enough that they merge across long runs: a free block's
// neighbours are found and first fit goes down to the right word wherever they are.
TEST(HeapTest, BookkeepingMatchesTheModelOnFragmentedHeaps) {
  struct Case {
    uint32_t budget, largestRequest;
    int reservesPerRelease;  // out of reservesPerRelease + 1 steps one is a release
    unsigned seed;
  };
  for (const Case& c :
       {Case{204800, 64, 2, 1}, Case{204800, 3000, 3, 2}, Case{51200, 24, 1, 3}, Case{81928, 500, 2, 4}}) {
    Heap h(c.budget);
    std::map<uint32_t, uint32_t> live;
    std::mt19937 rng(c.seed);
    for (int step = 0; step < 12000; ++step) {
      if (live.empty() || int(rng() % uint32_t(c.reservesPerRelease + 1)) != 0) {
        const uint32_t bytes = rng() % (c.largestRequest + 1);
        std::optional<uint32_t> a = h.Reserve(bytes);
        ASSERT_EQ(a, FirstFit(live, h.Budget(), Heap::BlockSize(bytes))) << c.budget << " step " << step;
        if (a) live[*a] = Heap::BlockSize(bytes);
      } else {
        auto it = std::next(live.begin(), long(rng() % live.size()));
        h.Release(it->first, it->second);
        live.erase(it);
      }
      if (step % 64 != 0) continue;
      uint32_t end = 0, largest = 0, used = 0;
      for (auto [address, size] : live) {
        largest = std::max(largest, address - end);
        end = address + size;
        used += size;
      }
      largest = std::max(largest, h.Budget() - end);
      ASSERT_EQ(h.MemAvail(), h.Budget() - used) << c.budget << " step " << step;
      ASSERT_EQ(h.MaxAvail(), largest) << c.budget << " step " << step;
    }
    // Given back in address order, everything merges into one block again.
    for (auto [address, size] : live) h.Release(address, size);
    EXPECT_EQ(h.MaxAvail(), h.Budget());
    EXPECT_EQ(h.MemAvail(), h.Budget());
  }
}

}  // namespace
}  // namespace kavelo
