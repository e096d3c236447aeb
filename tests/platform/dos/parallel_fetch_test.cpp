// The fetch threads: every piece of a job done exactly once, and all of it done once wait (or
// the next start, or the end of the threads) returns.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/dos/parallel_fetch.h"

namespace pc::fshost {
namespace {

TEST(ParallelFetch, EveryIndexOnceAndAllDoneWhenWaitReturns) {
  ParallelFetch fetch;
  const size_t sizes[] = {0, 1, 8, 9, 17, 100, 1000, 3, 64, 65};
  for (int round = 0; round < 50; ++round) {
    for (size_t n : sizes) {
      auto seen = std::make_unique<std::atomic<int>[]>(n + 1);
      fetch.start(n, [&](size_t begin, size_t end) {
        ASSERT_LE(begin, end);
        ASSERT_LE(end, n);
        for (size_t i = begin; i < end; ++i) seen[i].fetch_add(1, std::memory_order_relaxed);
      });
      fetch.wait();
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].load(), 1) << "index " << i << " of " << n;
    }
  }
}

TEST(ParallelFetch, AStartedJobIsDoneOnceAndWholeByTheNextWaitOrStart) {
  ParallelFetch fetch;
  const size_t sizes[] = {1, 2, 7, 33, 300};
  for (int round = 0; round < 30; ++round) {
    for (size_t n : sizes) {
      auto seen = std::make_shared<std::vector<std::atomic<int>>>(n);
      fetch.start(
          n,
          [seen](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) (*seen)[i].fetch_add(1, std::memory_order_relaxed);
          },
          1);
      switch (round % 3) {  // each way of waiting for it
        case 0: fetch.wait(); break;
        case 1: fetch.start(3, [](size_t, size_t) {}); break;
        case 2: fetch.start(0, [](size_t, size_t) {}); break;
      }
      for (size_t i = 0; i < n; ++i) ASSERT_EQ((*seen)[i].load(), 1) << "index " << i << " of " << n;
    }
  }
}

TEST(ParallelFetch, EndsWithOrWithoutWorkDone) {
  { ParallelFetch unused; }
  ParallelFetch once;
  std::atomic<size_t> total{0};
  once.start(500, [&](size_t begin, size_t end) { total += end - begin; });
  once.wait();
  EXPECT_EQ(total.load(), 500u);
  {
    ParallelFetch leftWorking;  // its end waits for the job
    leftWorking.start(
        200, [&](size_t begin, size_t end) { total += end - begin; }, 1);
  }
  EXPECT_EQ(total.load(), 700u);
}

}  // namespace
}  // namespace pc::fshost
