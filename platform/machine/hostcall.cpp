/*
 * Keeps the table that turns a stub's number into the host function to run. Adding appends an
 * entry and returns its index; removing an owner only clears the call, so the index is not given
 * out again. The function objects wait in a second list until collect() destroys them.
 */
#include "platform/machine/hostcall.h"

namespace pc {

void writeStub(Memory& mem, uint32_t linear, uint32_t id) {
  const uint8_t head[4] = {0x0F, 0x0B, 'H', 'C'};
  for (uint32_t i = 0; i < 4; ++i) mem.wb(linear + i, head[i]);
  mem.wd(linear + 4, id);
}

uint32_t HostCalls::add(HostFn fn, uint16_t owner, uint32_t at, EntryKind kind) {
  // On the heap, so that the target's pointer stays good when entries_ grows or the object moves
  // to removed_.
  auto object = std::make_unique<HostFn>(std::move(fn));
  HostTarget target{[](void* f, Regs& r) { (*static_cast<const HostFn*>(f))(r); }, object.get()};
  entries_.push_back({target, std::move(object), owner, kind, at});
  return uint32_t(entries_.size() - 1);
}

uint32_t HostCalls::add(HostTarget target, uint16_t owner, uint32_t at, EntryKind kind) {
  entries_.push_back({target, nullptr, owner, kind, at});
  return uint32_t(entries_.size() - 1);
}

void HostCalls::removeOwner(uint16_t owner) {
  if (owner == 0) return;
  for (auto& e : entries_) {
    if (e.owner != owner || !e.target.call) continue;
    e.target = {};
    if (e.fn) removed_.push_back(std::move(e.fn));
  }
}

void HostCalls::collect() { removed_.clear(); }

void HostCalls::move(uint32_t from, uint32_t len, uint32_t to) {
  for (auto& e : entries_)
    if (e.target.call && e.at >= from && e.at - from < len) e.at = to + (e.at - from);
}

size_t HostCalls::liveCount() const {
  size_t n = 0;
  for (auto& e : entries_) n += e.target.call != nullptr;
  return n;
}

}  // namespace pc
