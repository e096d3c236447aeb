// The fetch threads: every piece of a run done exactly once, and all of it done when run returns.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/dos/parallel_fetch.h"

namespace pc::fshost {
namespace {

TEST(ParallelFetch, EveryIndexOnceAndAllDoneWhenRunReturns) {
  ParallelFetch fetch;
  const size_t sizes[] = {0, 1, 8, 9, 17, 100, 1000, 3, 64, 65};
  for (int round = 0; round < 50; ++round) {
    for (size_t n : sizes) {
      auto seen = std::make_unique<std::atomic<int>[]>(n + 1);
      fetch.run(n, [&](size_t begin, size_t end) {
        ASSERT_LE(begin, end);
        ASSERT_LE(end, n);
        for (size_t i = begin; i < end; ++i) seen[i].fetch_add(1, std::memory_order_relaxed);
      });
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i << " of " << n;
    }
  }
}

TEST(ParallelFetch, EndsWithOrWithoutWorkDone) {
  { ParallelFetch unused; }
  ParallelFetch once;
  std::atomic<size_t> total{0};
  once.run(500, [&](size_t begin, size_t end) { total += end - begin; });
  EXPECT_EQ(total.load(), 500u);
}

}  // namespace
}  // namespace pc::fshost
