// The memory control block chain: 16-byte headers in front of every block of conventional
// memory, from the first block to the top of memory, as DOS keeps them.
//
//   00: 'M' (another block follows) or 'Z' (the last block)
//   01: owner PSP segment (0 = free, 8 = DOS)
//   03: size in paragraphs, header not included
//   08: owner's name, up to 8 characters (DOS 4+)
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_interface.h"
#include "platform/machine/memory.h"
#include "platform/machine/outcome.h"

namespace pc::mcb {

inline constexpr uint16_t kOwnerFree = 0;
inline constexpr uint16_t kOwnerDos = 8;

struct Header {
  uint8_t kind = 'Z';
  uint16_t owner = 0;
  uint16_t size = 0;
};

Header read(const Memory& mem, uint16_t mcbSeg);
void write(Memory& mem, uint16_t mcbSeg, const Header& h);
void setName(Memory& mem, uint16_t mcbSeg, std::string_view name);  // cut to 8, zero-padded

// One free block covering [first, top).
void initChain(Memory& mem, uint16_t first, uint16_t top);

// The failure of a call: the DOS error code, and for error 8 the largest size that would
// have worked.
struct Failure {
  uint16_t error = doserr::kNoMemory;
  uint16_t largest = 0;
};

// First fit. Returns the segment of the block (its header + 1). Free neighbours are merged
// on the way, as DOS does.
Result<uint16_t, Failure> allocate(Memory& mem, uint16_t first, uint16_t paragraphs, uint16_t owner);
// The largest free block's size (after merging free neighbours); 0 when none.
Result<uint16_t, Failure> largestFree(Memory& mem, uint16_t first);
// `block` is the segment returned by allocate (header at block - 1).
Result<void, Failure> release(Memory& mem, uint16_t first, uint16_t block);
Result<void, Failure> resize(Memory& mem, uint16_t first, uint16_t block, uint16_t paragraphs);
// Frees every block owned by `owner`.
void releaseOwnedBy(Memory& mem, uint16_t first, uint16_t owner);

}  // namespace pc::mcb
