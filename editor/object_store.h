// ObjectStore: the owner of host objects that are made and freed one at a time, in any order,
// while other records point at them (the catalogue's nodes, the services' string blocks). Each
// object keeps its index in the store (its Slot), so that freeing takes constant time; what is
// left goes with the store. Freed objects are kept for the next Make, as the catalogue frees
// and makes description lines by the thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kavelo {

template <class T>
class ObjectStore {
 public:
  ObjectStore() = default;
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  // A new value-initialised object, owned by the store.
  T* Make() {
    if (spare_.empty()) {
      objects_.push_back(std::make_unique<T>());
    } else {
      objects_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      *objects_.back() = T();
    }
    T* p = objects_.back().get();
    p->Slot = uint32_t(objects_.size() - 1);
    return p;
  }
  // Frees an object of this store; the last one takes its slot.
  void Free(T* p) {
    std::unique_ptr<T>& last = objects_.back();
    last->Slot = p->Slot;
    std::swap(objects_[p->Slot], last);
    if (kKeepFreed) spare_.push_back(std::move(objects_.back()));
    objects_.pop_back();
  }
  void Clear() {
    objects_.clear();
    spare_.clear();
  }
  size_t Size() const { return objects_.size(); }

 private:
  // Under AddressSanitizer freed objects really go, so that a pointer kept to one is caught.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kKeepFreed = false;
#else
  static constexpr bool kKeepFreed = true;
#endif
  std::vector<std::unique_ptr<T>> objects_;
  std::vector<std::unique_ptr<T>> spare_;  // freed, to be made again
};

}  // namespace kavelo
