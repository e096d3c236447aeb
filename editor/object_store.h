// ObjectStore: the owner of host objects that are made and freed one at a time, in any order,
// while other records point at them (the catalogue's nodes, the services' string blocks). Each
// object keeps its index in the store (its Slot), so that freeing takes constant time; what is
// left goes with the store.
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
    objects_.push_back(std::make_unique<T>());
    T* p = objects_.back().get();
    p->Slot = uint32_t(objects_.size() - 1);
    return p;
  }
  // Frees an object of this store; the last one takes its slot.
  void Free(T* p) {
    std::unique_ptr<T>& last = objects_.back();
    last->Slot = p->Slot;
    std::swap(objects_[p->Slot], last);
    objects_.pop_back();
  }
  void Clear() { objects_.clear(); }
  size_t Size() const { return objects_.size(); }

 private:
  std::vector<std::unique_ptr<T>> objects_;
};

}  // namespace kavelo
