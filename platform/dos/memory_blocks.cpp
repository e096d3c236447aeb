/*
 * Manages the blocks of conventional memory through headers kept in the emulated memory itself;
 * there is no second list on the host side, so what a program writes over a header counts at the
 * next call. Allocation and the search for the largest free block walk the chain from the first
 * header and join free neighbours as they meet them. Releasing only marks a block free and leaves
 * the joining to later calls. A walk counts the chain as broken when a header is neither 'M' nor
 * 'Z' or the next one would lie past FFFFh.
 */
#include "platform/dos/memory_blocks.h"

#include <algorithm>
#include <optional>

namespace pc::mcb {

namespace {

uint32_t lin(uint16_t seg) { return uint32_t(seg) << 4; }

bool validKind(uint8_t k) { return k == 'M' || k == 'Z'; }

// The segment after the block whose header is at `seg`; past FFFFh means a broken chain.
uint32_t nextOf(uint16_t seg, const Header& h) { return uint32_t(seg) + 1 + h.size; }

// Merges the free block at `seg` with the free blocks that follow it.
bool mergeFree(Memory& mem, uint16_t seg, Header& h) {
  // Each pass swallows the next free block along with its header paragraph: sizes 10 and 20 become
  // 31. Taking over its kind makes the joined block the last one when it swallowed the 'Z'. On a
  // broken chain nothing is written, though the caller's copy of the header may have changed.
  while (h.kind == 'M') {
    uint32_t next = nextOf(seg, h);
    if (next > 0xFFFF) return false;
    Header n = read(mem, uint16_t(next));
    if (!validKind(n.kind)) return false;
    if (n.owner != kOwnerFree) break;
    uint32_t size = uint32_t(h.size) + 1 + n.size;
    // The sum would not fit the header's size word, so the two stay separate blocks.
    if (size > 0xFFFF) break;
    h.size = uint16_t(size);
    h.kind = n.kind;
  }
  write(mem, seg, h);
  return true;
}

// Splits the block at `seg` so that it keeps `paragraphs`; the rest becomes a free block.
void split(Memory& mem, uint16_t seg, Header& h, uint16_t paragraphs) {
  // Keeping 28h paragraphs of a 64h block at 1000h puts a free header at 1029h with size 3Bh. The
  // tail inherits the kind, so a 'Z' stays at the end of the chain. One spare paragraph gives a
  // free block of size 0, a header alone.
  if (h.size <= paragraphs) return;
  uint16_t rest = uint16_t(seg + 1 + paragraphs);
  Header tail{h.kind, kOwnerFree, uint16_t(h.size - paragraphs - 1)};
  write(mem, rest, tail);
  setName(mem, rest, "");
  h.kind = 'M';
  h.size = paragraphs;
  write(mem, seg, h);
}

// Walks the chain, calling visit(seg, header) for each block; visit returns true to stop.
// Returns false when the chain is broken.
template <typename Visit>
bool walk(const Memory& mem, uint16_t first, Visit visit) {
  // Held in 32 bits so that a step past FFFFh is noticed instead of wrapping to low memory.
  uint32_t seg = first;
  while (true) {
    if (seg > 0xFFFF) return false;
    Header h = read(mem, uint16_t(seg));
    if (!validKind(h.kind)) return false;
    if (visit(uint16_t(seg), h)) return true;
    if (h.kind == 'Z') return true;
    // The step uses the header as read before the visit. After a visitor has merged, the walk
    // still passes through the swallowed headers, whose bytes remain in memory, and reaches the
    // same end.
    seg = nextOf(uint16_t(seg), h);
  }
}

}  // namespace

Header read(const Memory& mem, uint16_t mcbSeg) {
  uint32_t a = lin(mcbSeg);
  return Header{mem.rb(a), mem.rw(a + 1), mem.rw(a + 3)};
}

void write(Memory& mem, uint16_t mcbSeg, const Header& h) {
  uint32_t a = lin(mcbSeg);
  mem.wb(a, h.kind);
  mem.ww(a + 1, h.owner);
  mem.ww(a + 3, h.size);
}

void setName(Memory& mem, uint16_t mcbSeg, std::string_view name) {
  uint32_t a = lin(mcbSeg) + 8;
  for (size_t i = 0; i < 8; ++i) mem.wb(a + uint32_t(i), i < name.size() ? uint8_t(name[i]) : 0);
}

void initChain(Memory& mem, uint16_t first, uint16_t top) {
  // The header takes one paragraph itself: from 0360h to A000h leaves 9C9Fh.
  write(mem, first, Header{'Z', kOwnerFree, uint16_t(top - first - 1)});
  setName(mem, first, "");
}

Result<uint16_t, Failure> allocate(Memory& mem, uint16_t first, uint16_t paragraphs, uint16_t owner) {
  uint16_t largest = 0;
  std::optional<uint16_t> found;
  bool broken = false;
  bool ok = walk(mem, first, [&](uint16_t seg, Header h) {
    if (h.owner != kOwnerFree) return false;
    if (!mergeFree(mem, seg, h)) {
      // Stopping the walk makes it return true, so the break found while merging needs a flag of
      // its own.
      broken = true;
      return true;
    }
    if (h.size >= paragraphs) {
      split(mem, seg, h, paragraphs);
      h.owner = owner;
      write(mem, seg, h);
      setName(mem, seg, "");
      found = seg;
      return true;
    }
    // Taken after merging, so a failed request reports what would really have fitted.
    largest = std::max(largest, h.size);
    return false;
  });
  if (!ok || broken) return failure(Failure{doserr::kChainBroken, 0});
  if (!found) return failure(Failure{doserr::kNoMemory, largest});
  return uint16_t(*found + 1);
}

Result<uint16_t, Failure> largestFree(Memory& mem, uint16_t first) {
  uint16_t largest = 0;
  bool broken = false;
  bool ok = walk(mem, first, [&](uint16_t seg, Header h) {
    if (h.owner != kOwnerFree) return false;
    if (!mergeFree(mem, seg, h)) {
      broken = true;
      return true;
    }
    largest = std::max(largest, h.size);
    return false;
  });
  if (!ok || broken) return failure(Failure{doserr::kChainBroken, 0});
  return largest;
}

namespace {
// The header segment of `block`, looked up in the chain.
Result<uint16_t, Failure> findHeader(const Memory& mem, uint16_t first, uint16_t block) {
  std::optional<uint16_t> at;
  bool ok = walk(mem, first, [&](uint16_t seg, const Header&) {
    if (uint32_t(seg) + 1 == block) at = seg;
    // Headers only ascend, so once past `block` it cannot turn up any more. The sum is compared in
    // 32 bits, so a header at FFFFh does not match block 0.
    return at.has_value() || uint32_t(seg) + 1 > block;
  });
  if (!ok) return failure(Failure{doserr::kChainBroken, 0});
  if (!at) return failure(Failure{doserr::kBadBlock, 0});
  return *at;
}
}  // namespace

Result<void, Failure> release(Memory& mem, uint16_t first, uint16_t block) {
  auto at = findHeader(mem, first, block);
  if (!at) return failure(at.error());
  uint16_t seg = *at;
  Header h = read(mem, seg);
  h.owner = kOwnerFree;
  write(mem, seg, h);
  return {};
}

Result<void, Failure> resize(Memory& mem, uint16_t first, uint16_t block, uint16_t paragraphs) {
  auto at = findHeader(mem, first, block);
  if (!at) return failure(at.error());
  uint16_t seg = *at;
  Header h = read(mem, seg);
  if (paragraphs <= h.size) {
    split(mem, seg, h, paragraphs);
    // The paragraphs given back are joined at once with free blocks behind them. An unchanged size
    // comes here too, and then the existing neighbour is looked at.
    if (h.kind == 'M') {
      uint16_t rest = uint16_t(seg + 1 + h.size);
      Header r = read(mem, rest);
      if (r.owner == kOwnerFree && !mergeFree(mem, rest, r)) return failure(Failure{doserr::kChainBroken, 0});
    }
    return {};
  }
  // Growing: the block and the free blocks right behind it.
  uint32_t available = h.size;
  if (h.kind == 'M') {
    uint32_t next = nextOf(seg, h);
    if (next > 0xFFFF) return failure(Failure{doserr::kChainBroken, 0});
    Header n = read(mem, uint16_t(next));
    if (!validKind(n.kind)) return failure(Failure{doserr::kChainBroken, 0});
    if (n.owner == kOwnerFree) {
      if (!mergeFree(mem, uint16_t(next), n)) return failure(Failure{doserr::kChainBroken, 0});
      // A block of 16 with 32 free behind it can reach 49, the neighbour's header included. Asking
      // for 40 takes all 49 and splits off a free block of 8; asking for 60 fails with 49 as the
      // largest, the block itself unchanged.
      uint32_t merged = available + 1 + n.size;
      if (merged <= 0xFFFF) available = merged;
      if (merged <= 0xFFFF && available >= paragraphs) {
        h.size = uint16_t(merged);
        h.kind = n.kind;
        write(mem, seg, h);
        split(mem, seg, h, paragraphs);
        return {};
      }
    }
  }
  return failure(Failure{doserr::kNoMemory, uint16_t(available)});
}

void releaseOwnedBy(Memory& mem, uint16_t first, uint16_t owner) {
  // Free blocks carry this same value as owner, so there is nothing to release.
  if (owner == kOwnerFree) return;
  walk(mem, first, [&](uint16_t seg, Header h) {
    if (h.owner == owner) {
      h.owner = kOwnerFree;
      write(mem, seg, h);
    }
    return false;
  });
}

}  // namespace pc::mcb
