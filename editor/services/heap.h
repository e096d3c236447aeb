// KAVELO's heap budget. The 16-bit program's heap is a fixed region beside its stack; its
// objects here live on the host heap, and this record keeps the exact bookkeeping of the
// region they would take: blocks rounded up to 8 bytes, first fit from the low end, free
// neighbours merged. The largest free block and the total free memory it reports drive the
// heap checks of the program (exit codes 8 and 203, the memory guard, the status line).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kavelo {

class Heap {
 public:
  static constexpr uint32_t kDefaultBudget = 204800;
  static constexpr uint32_t kMinBudget = 51200;
  static constexpr uint32_t kMaxBudget = 204800;
  static constexpr uint32_t kGranularity = 8;

  // The budget is kept within kMinBudget..kMaxBudget and rounded down to the granularity.
  explicit Heap(uint32_t budget = kDefaultBudget);

  // A block of at least `bytes` bytes (a request of 0 still takes one granule); its address
  // within the region, or nothing when no free block is large enough.
  std::optional<uint32_t> Reserve(uint32_t bytes);
  // Gives back a block made by Reserve with the same size. Releasing anything else (a block
  // not in use, a wrong size) is a program fault and throws std::logic_error.
  void Release(uint32_t address, uint32_t bytes);

  uint32_t MaxAvail() const { return largest_; }     // the largest free block
  uint32_t MemAvail() const { return free_total_; }  // all free bytes
  uint32_t Budget() const { return budget_; }

  static uint32_t BlockSize(uint32_t bytes);  // what a request of `bytes` takes

 private:
  struct FreeBlock {
    uint32_t address, size;
  };
  // The free blocks by address, never adjacent, in runs of at most kRunMax with the largest
  // block of each run remembered: first fit passes a run that cannot serve at one test, and a
  // block comes or goes by moving the rest of its run only.
  struct Run {
    std::vector<FreeBlock> blocks;  // never empty
    uint32_t largest = 0;
    void measure();
  };
  static constexpr size_t kRunMax = 32;

  uint32_t budget_;
  uint32_t free_total_;
  uint32_t largest_ = 0;  // the size of the largest free block
  std::vector<Run> runs_;

  void measureLargest();
  void erase(size_t run, size_t at);
  void insert(size_t run, size_t at, FreeBlock b);
};

}  // namespace kavelo
