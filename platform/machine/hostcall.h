// Code addresses are real addresses: an entry point is a small stub in memory that names a
// host function. A far call or an interrupt reads the stub at its target and runs the function,
// so hooking a vector, chaining to a saved vector or moving resident code elsewhere behaves as
// on a PC. The stub is not x86 code: it starts with UD2, which a real CPU would refuse. It is a
// stub only where the platform placed it (or moved it, Machine::moveCode): the same bytes
// anywhere else, which any program may write, are UD2 and four bytes.
//
//   00: 0F 0B      UD2
//   02: 48 43      "HC"
//   04: id         32-bit host function number, little-endian
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace pc {

// How real code that reaches a stub by a jump or a far call returns from it: an interrupt
// handler as IRET does (a vector, or the handler a hook chains to), a far procedure as RETF does
// (device strategy and interrupt routines, API entries, callbacks). Native callers and an INT
// instruction do not need to know.
enum class EntryKind : uint8_t { Interrupt, Far };

// A host function takes the registers of the call; on entry CS:IP is the address of its stub,
// so code copied elsewhere finds its data relative to its new CS.
using HostFn = std::function<void(Regs&)>;

// The same as the machine calls it: a plain function and the object it works on. Code whose
// target is one fixed member function (DOS's INT 21h entry) is placed in this form, which
// spares the call the function object's own indirection.
struct HostTarget {
  void (*call)(void* context, Regs& r) = nullptr;
  void* context = nullptr;
};

// `Method` of `object` as a host target.
template <auto Method, class T>
HostTarget hostTarget(T& object) {
  return {[](void* o, Regs& r) { (static_cast<T*>(o)->*Method)(r); }, &object};
}

inline constexpr uint32_t kStubSize = 8;

void writeStub(Memory& mem, uint32_t linear, uint32_t id);
inline std::optional<uint32_t> readStub(const Memory& mem, uint32_t linear) {
  constexpr uint32_t kHead = 0x0F | (0x0B << 8) | ('H' << 16) | (uint32_t('C') << 24);
  if (linear > kMemorySize - kStubSize) return std::nullopt;
  uint64_t stub = mem.rq(linear);  // the head and the number in one read
  if (uint32_t(stub) != kHead) return std::nullopt;
  return uint32_t(stub >> 32);
}

class HostCalls {
 public:
  // `owner` is the PSP segment of the program whose code this is (0 for the BIOS and DOS).
  // Numbers are never reused, so a stub left behind by an ended program stays invalid.
  // `at` is the linear address of its stub.
  uint32_t add(HostFn fn, uint16_t owner, uint32_t at, EntryKind kind = EntryKind::Interrupt);
  // A target whose object outlives the machine's calls of it (as the BIOS and DOS do theirs).
  uint32_t add(HostTarget target, uint16_t owner, uint32_t at, EntryKind kind = EntryKind::Interrupt);
  // Whether the stub of `id` stands at linear address `at`.
  bool placedAt(uint32_t id, uint32_t at) const { return id < entries_.size() && entries_[id].at == at; }
  // The stubs placed in [from, from + len) now stand `to - from` further on.
  void move(uint32_t from, uint32_t len, uint32_t to);
  // The target of a number; null when there is none (or no longer).
  const HostTarget* find(uint32_t id) const {
    if (id >= entries_.size()) return nullptr;
    const HostTarget& t = entries_[id].target;
    return t.call ? &t : nullptr;
  }
  EntryKind kind(uint32_t id) const { return id < entries_.size() ? entries_[id].kind : EntryKind::Interrupt; }
  // Called when a program's memory is freed: its code no longer exists. A function of it may
  // still be running (the code that freed it): it is destroyed by collect(), once no call runs.
  void removeOwner(uint16_t owner);
  void collect();
  size_t liveCount() const;

 private:
  struct Entry {
    HostTarget target;           // what a call runs; a null call once removed
    std::unique_ptr<HostFn> fn;  // the function object that a target of add(HostFn) calls
    uint16_t owner = 0;
    EntryKind kind = EntryKind::Interrupt;
    uint32_t at = 0;  // where its stub stands
  };
  std::vector<Entry> entries_ = std::vector<Entry>(1);  // number 0 is never valid
  std::vector<std::unique_ptr<HostFn>> removed_;
};

}  // namespace pc
