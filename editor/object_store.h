// ObjectStore: the owner of host objects that are made and freed one at a time, in any order,
// while other records point at them (the catalogue's nodes, the services' string blocks). Each
// object keeps its index in the store (its Slot), so that freeing takes constant time; what is
// left goes with the store. The objects live in chunks of kChunk, and freed ones are kept for
// the next Make, as the catalogue frees and makes description lines by the thousand: neither
// takes a host allocation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kavelo {

template <class T>
class ObjectStore {
 public:
  ObjectStore() = default;
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  // A new object as T's default constructor makes it (its members' initializers), owned by
  // the store.
  T* Make() {
    if (spare_.empty()) Grow();
    T* p = spare_.back();
    spare_.pop_back();
    Unpoison(p);
    p = ::new (p) T;
    p->Slot = uint32_t(objects_.size());
    objects_.push_back(p);
    return p;
  }
  // Frees an object of this store; the last one takes its slot.
  void Free(T* p) {
    T* last = objects_.back();
    last->Slot = p->Slot;
    objects_[p->Slot] = last;
    objects_.pop_back();
    if (kKeepFreed) spare_.push_back(p);
    Poison(p);
  }
  void Clear() {
    objects_.clear();
    spare_.clear();
    chunks_.clear();
  }
  size_t Size() const { return objects_.size(); }

 private:
  static constexpr size_t kChunk = 64;
  // Under AddressSanitizer freed objects are never made again and their memory is marked
  // unusable, so that a pointer kept to one is caught.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kKeepFreed = false;
  static void Poison(T* p) { ASAN_POISON_MEMORY_REGION(p, sizeof(T)); }
  static void Unpoison(T* p) { ASAN_UNPOISON_MEMORY_REGION(p, sizeof(T)); }
#else
  static constexpr bool kKeepFreed = true;
  static void Poison(T*) {}
  static void Unpoison(T*) {}
#endif

  void Grow() {
    static_assert(std::is_trivially_destructible_v<T>, "a chunk goes without destroying its objects one by one");
    T* chunk = chunks_.emplace_back(std::make_unique<T[]>(kChunk)).get();
    for (size_t i = kChunk; i > 0; --i) spare_.push_back(chunk + i - 1);
  }

  std::vector<T*> objects_;                   // the live objects by slot
  std::vector<T*> spare_;                     // freed or not yet made, to be made
  std::vector<std::unique_ptr<T[]>> chunks_;  // where they all live
};

}  // namespace kavelo
