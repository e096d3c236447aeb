// The fetch threads: every piece of a job done exactly once, and all of it done once a wait
// for it (or the end of the threads) returns.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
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

TEST(ParallelFetch, AStartedJobIsDoneOnceAndWholeByTheTimeItIsWaitedFor) {
  ParallelFetch fetch;
  const size_t sizes[] = {1, 2, 7, 33, 300};
  for (int round = 0; round < 30; ++round) {
    for (size_t n : sizes) {
      auto seen = std::make_shared<std::vector<std::atomic<int>>>(n);
      ParallelFetch::Ticket job = fetch.start(
          n,
          [seen](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) (*seen)[i].fetch_add(1, std::memory_order_relaxed);
          },
          1);
      switch (round % 3) {  // each way of waiting for it
        case 0: fetch.wait(job); break;
        case 1: fetch.wait(); break;
        case 2:
          while (!ParallelFetch::done(job))
            if (!fetch.help(job)) std::this_thread::yield();
          break;
      }
      ASSERT_TRUE(ParallelFetch::done(job));
      for (size_t i = 0; i < n; ++i) ASSERT_EQ((*seen)[i].load(), 1) << "index " << i << " of " << n;
    }
  }
}

// Jobs queue beside each other: a start does not wait for the jobs before it, and a job may
// start more, which wait() waits for too, with what they hold let go.
TEST(ParallelFetch, JobsQueueAndJobsStartedByJobsAreWaitedFor) {
  ParallelFetch fetch;
  if (!fetch.parallel()) GTEST_SKIP() << "one core: every job is done as it starts";
  std::atomic<bool> release{false};
  ParallelFetch::Ticket held = fetch.start(1, [&](size_t, size_t) {
    for (int i = 0; i < 5'000'000 && !release.load(); ++i) std::this_thread::yield();
  });
  std::atomic<int> quick{0};
  ParallelFetch::Ticket after = fetch.start(
      16, [&](size_t begin, size_t end) { quick += int(end - begin); }, 1);
  fetch.wait(after);
  EXPECT_EQ(quick.load(), 16);
  EXPECT_FALSE(ParallelFetch::done(held)) << "the later job was not held up by the earlier one";
  release = true;

  auto token = std::make_shared<int>(0);
  std::atomic<int> leaves{0};
  for (int round = 0; round < 20; ++round) {
    fetch.start(
        10,
        [&, token](size_t begin, size_t end) {
          for (size_t i = begin; i < end; ++i)
            fetch.start(
                3, [&, token](size_t b, size_t e) { leaves += int(e - b); }, 1, ParallelFetch::When::Soon);
        },
        2, ParallelFetch::When::Ahead);
    fetch.wait();
    ASSERT_EQ(leaves.load(), 30 * (round + 1));
    ASSERT_EQ(token.use_count(), 1) << "a job done holds nothing once wait() returned";
  }
  EXPECT_TRUE(ParallelFetch::done(held));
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
