#include "editor/services/heap.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace kavelo {

Heap::Heap(uint32_t budget) {
  budget = std::clamp(budget, kMinBudget, kMaxBudget);
  budget_ = budget / kGranularity * kGranularity;
  free_total_ = budget_;
  free_[0] = budget_;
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
    free_.erase(it);
    if (rest) free_[address + size] = rest;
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
    free_.erase(prev);
  }
  if (next != free_.end() && next->first == address + size) {
    length += next->second;
    free_.erase(next);
  }
  free_[start] = length;
  free_total_ += size;
}

uint32_t Heap::MaxAvail() const {
  uint32_t best = 0;
  for (const auto& [address, size] : free_) best = std::max(best, size);
  return best;
}

uint32_t Heap::MemAvail() const { return free_total_; }

}  // namespace kavelo
