/*
 * Keeps account of which stretches of a fixed address range are free, without touching memory
 * there. The free blocks lie in address order across a list of runs; Reserve carves from the
 * lowest block that fits, and Release puts a block back and merges it with free neighbours. The
 * erase and insert helpers look after the runs alone, while the free total and the overall largest
 * size are brought up to date by Reserve and Release.
 */
#include "editor/services/heap.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace kavelo {

Heap::Heap(uint32_t budget) {
  budget = std::clamp(budget, kMinBudget, kMaxBudget);
  budget_ = budget / kGranularity * kGranularity;
  free_total_ = budget_;
  runs_.push_back({{{0, budget_}}, budget_});
  largest_ = budget_;
}

uint32_t Heap::BlockSize(uint32_t bytes) {
  if (bytes == 0) return kGranularity;
  // Without this test the rounding below could wrap: 0xFFFFFFFF + 7 is 6 in 32 bits and would
  // round down to 0.
  if (bytes > kMaxBudget) return kMaxBudget + kGranularity;  // larger than any heap
  // 13 bytes take (13 + 7) / 8 * 8 = 16.
  return (bytes + kGranularity - 1) / kGranularity * kGranularity;
}

void Heap::Run::measure() {
  largest = 0;
  for (const FreeBlock& b : blocks) largest = std::max(largest, b.size);
}

void Heap::measureLargest() {
  largest_ = 0;
  for (const Run& r : runs_) largest_ = std::max(largest_, r.largest);
}

void Heap::erase(size_t run, size_t at) {
  Run& r = runs_[run];
  const uint32_t size = r.blocks[at].size;
  r.blocks.erase(r.blocks.begin() + long(at));
  // An emptied run goes at once, because Release reads the first block of a run without a test.
  if (r.blocks.empty()) {
    runs_.erase(runs_.begin() + long(run));
  } else if (size == r.largest) {
    r.measure();
  }
}

void Heap::insert(size_t run, size_t at, FreeBlock b) {
  Run& r = runs_[run];
  r.blocks.insert(r.blocks.begin() + long(at), b);
  r.largest = std::max(r.largest, b.size);
  if (r.blocks.size() <= kRunMax) return;
  // The 33rd block splits the run: 16 blocks stay and 17 move to the new one.
  Run upper;
  upper.blocks.assign(r.blocks.begin() + long(kRunMax / 2), r.blocks.end());
  r.blocks.resize(kRunMax / 2);
  r.measure();
  upper.measure();
  // This may move the runs in memory, so r must not be used after it.
  runs_.insert(runs_.begin() + long(run + 1), std::move(upper));
}

std::optional<uint32_t> Heap::Reserve(uint32_t bytes) {
  const uint32_t size = BlockSize(bytes);
  // Also bounds the two searches below: largest_ is exact, so some run, and some block in it, must
  // fit. With nothing free it is 0, and even the smallest request stops here.
  if (size > largest_) return std::nullopt;
  size_t run = 0;
  while (runs_[run].largest < size) ++run;
  Run& r = runs_[run];
  size_t at = 0;
  while (r.blocks[at].size < size) ++at;
  FreeBlock& b = r.blocks[at];
  const uint32_t address = b.address;
  // Noted now, since the block is about to shrink or, through erase, disappear along with the
  // reference b.
  const bool wasLargest = b.size == largest_;
  if (b.size == size) {
    erase(run, at);
  } else {
    const bool wasRunLargest = b.size == r.largest;
    // The low end is handed out, so the remainder keeps its place in the order: {0, 204800} less
    // 16 becomes {16, 204784}.
    b.address += size;
    b.size -= size;
    if (wasRunLargest) r.measure();
  }
  free_total_ -= size;
  if (wasLargest) measureLargest();
  return address;
}

void Heap::Release(uint32_t address, uint32_t bytes) {
  const uint32_t size = BlockSize(bytes);
  // The address is compared with the budget first, so that the subtraction cannot wrap below zero.
  if (address % kGranularity || address > budget_ || size > budget_ - address)
    throw std::logic_error("heap release outside the heap");
  if (runs_.empty()) {
    runs_.push_back({{{address, size}}, size});
    free_total_ += size;
    largest_ = size;
    return;
  }
  // The run that holds the last free block before the address (the first run when none does),
  // and the place of the address in it.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), address,
                                [](uint32_t a, const Run& r) { return a < r.blocks.front().address; });
  const size_t run = after == runs_.begin() ? 0 : size_t(std::prev(after) - runs_.begin());
  std::vector<FreeBlock>& blocks = runs_[run].blocks;
  const size_t at = size_t(std::lower_bound(blocks.begin(), blocks.end(), address,
                                            [](const FreeBlock& b, uint32_t a) { return b.address < a; }) -
                           blocks.begin());
  FreeBlock* prev = at > 0 ? &blocks[at - 1] : nullptr;
  // Past the last block of this run, the following neighbour is the first block of the next run.
  const size_t nextRun = at < blocks.size() ? run : run + 1;
  const size_t nextAt = at < blocks.size() ? at : 0;
  FreeBlock* next = nextRun < runs_.size() ? &runs_[nextRun].blocks[nextAt] : nullptr;
  // Both overlap tests come before any change, so a throw leaves the records as they were.
  if (next && next->address < address + size) throw std::logic_error("heap release of a free block");
  if (prev && prev->address + prev->size > address) throw std::logic_error("heap release of a free block");

  const bool joinsPrev = prev && prev->address + prev->size == address;
  const bool joinsNext = next && next->address == address + size;
  uint32_t merged;
  // Giving back 8 bytes at 8 between {0, 8} and {16, 8} leaves the single block {0, 24}.
  if (joinsPrev) {
    prev->size += size;
    if (joinsNext) {
      prev->size += next->size;
      merged = prev->size;
      runs_[run].largest = std::max(runs_[run].largest, merged);
      erase(nextRun, nextAt);  // may move the runs, so prev is not used after it
    } else {
      merged = prev->size;
      runs_[run].largest = std::max(runs_[run].largest, merged);
    }
  } else if (joinsNext) {
    next->address = address;
    next->size += size;
    merged = next->size;
    runs_[nextRun].largest = std::max(runs_[nextRun].largest, merged);
  } else {
    insert(run, at, {address, size});
    merged = size;
  }
  free_total_ += size;
  // Blocks merged away are smaller than the result, so no rescan is needed.
  largest_ = std::max(largest_, merged);
}

}  // namespace kavelo
