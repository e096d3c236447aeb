/*
 * Does the block, text and write-tracking work on the flat buffer behind the simulated memory.
 * Block operations check their whole linear range first and throw MachineFault before any byte
 * changes; text operations take segment:offset and wrap inside the segment instead. Once tracking
 * is on, both kinds of write feed the per-page ranges that takeWrites drains.
 */
#include "platform/machine/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {

// aligned_alloc wants a size that is a multiple of the alignment, hence kMappedSize: 10FFF0h
// rounded up to 110000h.
Memory::Memory() : bytes_(static_cast<uint8_t*>(std::aligned_alloc(kMemoryPageSize, kMappedSize))) {
  if (!bytes_) throw std::bad_alloc();
  std::memset(bytes_.get(), 0, kMappedSize);
}

Memory::Memory(const Memory& other) : Memory() { std::memcpy(bytes_.get(), other.bytes_.get(), kMappedSize); }

// Splits the range at page borders: 4 bytes at 1FFEh give FFEh-1000h in page 1 and 0-2 in page 2.
void Memory::markWritten(uint32_t lin, uint32_t len) {
  if (len == 0) return;
  uint32_t end = lin + len;
  for (uint32_t page = lin / kMemoryPageSize; page * kMemoryPageSize < end; ++page) {
    uint32_t base = page * kMemoryPageSize;
    uint16_t from = uint16_t(std::max(lin, base) - base);
    uint32_t to = std::min(end, base + kMemoryPageSize) - base;  // up to 4096
    Range& r = written_[page];
    // An end of 0 means the page is not listed yet, so each page enters writtenPages_ once until
    // takeWrites resets it.
    if (r.end == 0) {
      writtenPages_.push_back(uint16_t(page));
      r = Range{from, uint16_t(to)};
    } else {
      // One range per page: the gap between two separate writes counts as written too.
      r.begin = std::min(r.begin, from);
      r.end = uint16_t(std::max<uint32_t>(r.end, to));
    }
  }
}

std::string toString(FarPtr p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", p.seg, p.off);
  return buf;
}

void Memory::outOfRange(uint32_t lin, uint32_t len) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "memory access of %u bytes at linear %06Xh lies outside the address space", len, lin);
  throw MachineFault(buf);
}

void Memory::read(uint32_t lin, std::span<uint8_t> out) const {
  auto src = span(lin, uint32_t(out.size()));
  std::copy(src.begin(), src.end(), out.begin());
}

void Memory::write(uint32_t lin, std::span<const uint8_t> in) {
  auto dst = writeSpan(lin, uint32_t(in.size()));
  std::copy(in.begin(), in.end(), dst.begin());
}

void Memory::fill(uint32_t lin, uint32_t len, uint8_t v) {
  auto dst = writeSpan(lin, len);
  std::fill(dst.begin(), dst.end(), v);
}

void Memory::copy(uint32_t dst, uint32_t src, uint32_t len) {
  // Both checks precede noteWrite, so a bad source leaves no mark.
  check(dst, len);
  check(src, len);
  noteWrite(dst, len);
  std::memmove(bytes_.get() + dst, bytes_.get() + src, len);
}

std::string Memory::readz(FarPtr p, size_t max) const {
  // The text runs to the end of the segment, then on from its offset 0.
  std::string s;
  uint16_t off = p.off;
  while (s.size() < max) {
    size_t n = std::min<size_t>(max - s.size(), 0x10000u - off);
    const uint8_t* from = bytes_.get() + FarPtr(p.seg, off).linear();
    if (const void* zero = std::memchr(from, 0, n)) {
      s.append(reinterpret_cast<const char*>(from), size_t(static_cast<const uint8_t*>(zero) - from));
      break;
    }
    s.append(reinterpret_cast<const char*>(from), n);
    // At the segment's end the sum is 10000h, which the cast turns into 0.
    off = uint16_t(off + n);
  }
  return s;
}

void Memory::writez(FarPtr p, std::string_view s) {
  uint16_t off = p.off;
  while (!s.empty()) {
    size_t n = std::min<size_t>(s.size(), 0x10000u - off);
    uint32_t at = FarPtr(p.seg, off).linear();
    std::memcpy(bytes_.get() + at, s.data(), n);
    noteWrite(at, uint32_t(n));
    s.remove_prefix(n);
    off = uint16_t(off + n);
  }
  // After text ending at offset FFFFh, the zero lands at offset 0.
  wb(FarPtr(p.seg, off), 0);
}

}  // namespace pc
