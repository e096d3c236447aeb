#include "editor/services/heap.h"

#include <algorithm>
#include <stdexcept>

namespace kavelo {

Heap::Heap(uint32_t budget) {
  budget = std::clamp(budget, kMinBudget, kMaxBudget);
  budget_ = budget / kGranularity * kGranularity;
  free_total_ = budget_;
  free_.push_back({0, budget_});
  largest_ = budget_;
}

uint32_t Heap::BlockSize(uint32_t bytes) {
  if (bytes == 0) return kGranularity;
  if (bytes > kMaxBudget) return kMaxBudget + kGranularity;  // larger than any heap
  return (bytes + kGranularity - 1) / kGranularity * kGranularity;
}

void Heap::measureLargest() {
  largest_ = 0;
  for (const FreeBlock& b : free_) largest_ = std::max(largest_, b.size);
}

std::optional<uint32_t> Heap::Reserve(uint32_t bytes) {
  const uint32_t size = BlockSize(bytes);
  if (size > largest_) return std::nullopt;
  auto it = std::find_if(free_.begin(), free_.end(), [size](const FreeBlock& b) { return b.size >= size; });
  const uint32_t address = it->address;
  const bool wasLargest = it->size == largest_;
  if (it->size == size) {
    free_.erase(it);
  } else {
    it->address += size;
    it->size -= size;
  }
  free_total_ -= size;
  if (wasLargest) measureLargest();
  return address;
}

void Heap::Release(uint32_t address, uint32_t bytes) {
  const uint32_t size = BlockSize(bytes);
  if (address % kGranularity || address > budget_ || size > budget_ - address)
    throw std::logic_error("heap release outside the heap");
  auto next = std::lower_bound(free_.begin(), free_.end(), address,
                               [](const FreeBlock& b, uint32_t a) { return b.address < a; });
  if (next != free_.end() && next->address < address + size) throw std::logic_error("heap release of a free block");
  const bool hasPrev = next != free_.begin();
  if (hasPrev && std::prev(next)->address + std::prev(next)->size > address)
    throw std::logic_error("heap release of a free block");

  const bool joinsPrev = hasPrev && std::prev(next)->address + std::prev(next)->size == address;
  const bool joinsNext = next != free_.end() && next->address == address + size;
  uint32_t merged;
  if (joinsPrev) {
    auto prev = std::prev(next);
    prev->size += size;
    if (joinsNext) {
      prev->size += next->size;
      free_.erase(next);
    }
    merged = prev->size;
  } else if (joinsNext) {
    next->address = address;
    next->size += size;
    merged = next->size;
  } else {
    free_.insert(next, {address, size});
    merged = size;
  }
  free_total_ += size;
  largest_ = std::max(largest_, merged);
}

}  // namespace kavelo
