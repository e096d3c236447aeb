// Protected-mode segment descriptors. Protected mode exists on this PC in one place only: the
// ring-0 context in which a memory manager runs an I/O trap handler (see
// Machine::ProtectedMode). There a segment register holds a selector, and memory is reached
// through the descriptor it names in a descriptor table that lives in simulated memory.
//
// A descriptor, 8 bytes as the 386 keeps it:
//   0-1  limit bits 15-0
//   2-4  base bits 23-0
//   5    access: bit 7 present, bits 6-5 privilege level, bit 4 code or data (1) or system
//        (0), bits 3-0 type (92h: present ring-0 read/write data, 9Ah: present ring-0 code)
//   6    bits 3-0 limit bits 19-16; bit 7 granularity (limit in 4 KiB units), bit 6 32-bit
//   7    base bits 31-24
// A selector is the descriptor's byte offset in the table (bits 15-3); bits 2-0 (table and
// requested privilege) are ignored here, as every selector names the global table at ring 0.
#pragma once

#include <cstdint>

#include "platform/machine/memory.h"

namespace pc {

inline constexpr uint8_t kDescPresent = 0x80;
inline constexpr uint8_t kDescDataRw = 0x92;  // present, ring 0, read/write data
inline constexpr uint8_t kDescCode = 0x9A;    // present, ring 0, execute/read code
inline constexpr uint8_t kDescGranular = 0x80;
inline constexpr uint32_t kDescriptorSize = 8;

struct SegmentDescriptor {
  uint32_t base = 0;
  uint32_t limit = 0;  // the 20-bit field as stored
  uint8_t access = 0;
  uint8_t flags = 0;  // the high nibble of byte 6 (granularity, 32-bit)

  bool present() const { return access & kDescPresent; }
  // The last valid offset, after granularity.
  uint32_t lastOffset() const { return flags & kDescGranular ? (limit << 12) | 0xFFF : limit; }

  static SegmentDescriptor read(const Memory& mem, uint32_t linear) {
    SegmentDescriptor d;
    d.limit = mem.rw(linear) | (uint32_t(mem.rb(linear + 6) & 0x0F) << 16);
    d.base = mem.rw(linear + 2) | (uint32_t(mem.rb(linear + 4)) << 16) | (uint32_t(mem.rb(linear + 7)) << 24);
    d.access = mem.rb(linear + 5);
    d.flags = mem.rb(linear + 6) & 0xF0;
    return d;
  }
  void write(Memory& mem, uint32_t linear) const {
    mem.ww(linear, uint16_t(limit));
    mem.ww(linear + 2, uint16_t(base));
    mem.wb(linear + 4, uint8_t(base >> 16));
    mem.wb(linear + 5, access);
    mem.wb(linear + 6, uint8_t((flags & 0xF0) | ((limit >> 16) & 0x0F)));
    mem.wb(linear + 7, uint8_t(base >> 24));
  }
};

// Where the descriptor table is: its linear base and its limit (size in bytes - 1), as LGDT
// loads them.
struct DescriptorTableRegister {
  uint32_t base = 0;
  uint16_t limit = 0;
};

}  // namespace pc
