#include "editor/services/heap.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace kavelo {

Heap::Heap(uint32_t budget) {
  budget = std::clamp(budget, kMinBudget, kMaxBudget);
  budget_ = budget / kGranularity * kGranularity;
  free_total_ = budget_;
  addFree(0, budget_);
}

void Heap::addFree(uint32_t address, uint32_t size) {
  free_[address] = size;
  sizes_.insert(size);
}

void Heap::removeFree(std::map<uint32_t, uint32_t>::iterator it) {
  sizes_.erase(sizes_.find(it->second));
  free_.erase(it);
}

uint32_t Heap::BlockSize(uint32_t bytes) {
  if (bytes == 0) return kGranularity;
  if (bytes > kMaxBudget) return kMaxBudget + kGranularity;  // larger than any heap
  return (bytes + kGranularity - 1) / kGranularity * kGranularity;
}

std::optional<uint32_t> Heap::Reserve(uint32_t bytes) {
  uint32_t size = BlockSize(bytes);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < size) continue;
    uint32_t address = it->first;
    uint32_t rest = it->second - size;
    removeFree(it);
    if (rest) addFree(address + size, rest);
    free_total_ -= size;
    return address;
  }
  return std::nullopt;
}

void Heap::Release(uint32_t address, uint32_t bytes) {
  uint32_t size = BlockSize(bytes);
  if (address % kGranularity || address > budget_ || size > budget_ - address)
    throw std::logic_error("heap release outside the heap");
  auto next = free_.lower_bound(address);
  if (next != free_.end() && next->first < address + size) throw std::logic_error("heap release of a free block");
  auto prev = next == free_.begin() ? free_.end() : std::prev(next);
  if (prev != free_.end() && prev->first + prev->second > address)
    throw std::logic_error("heap release of a free block");

  uint32_t start = address, length = size;
  if (prev != free_.end() && prev->first + prev->second == address) {
    start = prev->first;
    length += prev->second;
    removeFree(prev);
  }
  if (next != free_.end() && next->first == address + size) {
    length += next->second;
    removeFree(next);
  }
  addFree(start, length);
  free_total_ += size;
}

uint32_t Heap::MaxAvail() const { return sizes_.empty() ? 0 : *sizes_.rbegin(); }

uint32_t Heap::MemAvail() const { return free_total_; }

}  // namespace kavelo
