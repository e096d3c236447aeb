// The real-mode address space: 1 MiB plus the 64 KiB - 16 bytes that FFFF:FFFF reaches.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/outcome.h"

namespace pc {

struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;

  constexpr FarPtr() = default;
  constexpr FarPtr(uint16_t segment, uint16_t offset) : off(offset), seg(segment) {}

  constexpr uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
  // The 32-bit form in which DOS stores far pointers: offset in the low word.
  constexpr uint32_t dword() const { return (uint32_t(seg) << 16) | off; }
  static constexpr FarPtr fromDword(uint32_t v) { return FarPtr(uint16_t(v >> 16), uint16_t(v)); }
  constexpr bool isNull() const { return off == 0 && seg == 0; }
  constexpr FarPtr operator+(uint16_t n) const { return FarPtr(seg, uint16_t(off + n)); }
  friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.off == b.off && a.seg == b.seg; }
};

std::string toString(FarPtr p);  // "SSSS:OOOO"

inline constexpr uint32_t kMemorySize = 0x10FFF0;  // FFFF:FFFF + 1
static_assert(FarPtr(0xFFFF, 0xFFFF).linear() + 1 == kMemorySize);

// The bytes as the CPU maps them: whole 4 KiB pages, the last 16 bytes past FFFF:FFFF unused.
inline constexpr uint32_t kMemoryPageSize = 0x1000;
inline constexpr uint32_t kMappedSize = (kMemorySize + kMemoryPageSize - 1) & ~(kMemoryPageSize - 1);

class Memory {
 public:
  Memory();
  Memory(const Memory& other);  // the bytes; writes are not tracked in the copy
  Memory& operator=(const Memory&) = delete;

  // Linear addresses.
  uint8_t rb(uint32_t lin) const { return bytes_[check(lin, 1)]; }
  void wb(uint32_t lin, uint8_t v) {
    bytes_[check(lin, 1)] = v;
    noteWrite(lin, 1);
  }
  uint16_t rw(uint32_t lin) const { return load<uint16_t>(check(lin, 2)); }
  void ww(uint32_t lin, uint16_t v) { store(check(lin, 2), v); }
  uint32_t rd(uint32_t lin) const { return load<uint32_t>(check(lin, 4)); }
  void wd(uint32_t lin, uint32_t v) { store(check(lin, 4), v); }
  uint64_t rq(uint32_t lin) const { return load<uint64_t>(check(lin, 8)); }

  // Segment:offset. Word and dword accesses wrap at the end of the segment as on the 8086.
  // Every byte that a segment:offset reaches lies inside memory (FFFF:FFFF is its last byte),
  // so these need no range check.
  uint8_t rb(FarPtr p) const { return bytes_[p.linear()]; }
  void wb(FarPtr p, uint8_t v) {
    bytes_[p.linear()] = v;
    noteWrite(p.linear(), 1);
  }
  uint16_t rw(FarPtr p) const {
    if (p.off != 0xFFFF) return load<uint16_t>(p.linear());
    return uint16_t(rb(p) | (rb(p + 1) << 8));
  }
  void ww(FarPtr p, uint16_t v) {
    if (p.off != 0xFFFF) return store(p.linear(), v);
    wb(p, uint8_t(v));
    wb(p + 1, uint8_t(v >> 8));
  }
  uint32_t rd(FarPtr p) const {
    if (p.off <= 0xFFFC) return load<uint32_t>(p.linear());
    return rw(p) | (uint32_t(rw(p + 2)) << 16);
  }
  void wd(FarPtr p, uint32_t v) {
    if (p.off <= 0xFFFC) return store(p.linear(), v);
    ww(p, uint16_t(v));
    ww(p + 2, uint16_t(v >> 16));
  }
  FarPtr rfar(FarPtr p) const { return FarPtr::fromDword(rd(p)); }
  void wfar(FarPtr p, FarPtr v) { wd(p, v.dword()); }

  // Blocks by linear address; the whole range must lie inside memory. A span to write through
  // counts as written whole.
  std::span<const uint8_t> span(uint32_t lin, uint32_t len) const { return {bytes_.get() + check(lin, len), len}; }
  std::span<uint8_t> writeSpan(uint32_t lin, uint32_t len) {
    noteWrite(check(lin, len), len);
    return {bytes_.get() + lin, len};
  }
  void read(uint32_t lin, std::span<uint8_t> out) const;
  void write(uint32_t lin, std::span<const uint8_t> in);
  void fill(uint32_t lin, uint32_t len, uint8_t v);
  void copy(uint32_t dst, uint32_t src, uint32_t len);  // overlapping ranges allowed

  // Zero-terminated texts, read up to max bytes (the terminator not included).
  std::string readz(FarPtr p, size_t max = 65535) const;
  void writez(FarPtr p, std::string_view s);  // writes s and a zero byte

  // --- for the CPU ----------------------------------------------------------------------
  // The whole mapping (kMappedSize bytes, page-aligned), which the CPU runs code in.
  uint8_t* mapped() { return bytes_.get(); }
  // The CPU keeps translations of the code it ran, which host writes would leave stale. Once
  // it asks, every host write is noted, as a range of bytes per page; takeWrites hands the
  // ranges written since its last call to f(begin, end) and forgets them.
  void trackWrites() { tracking_ = true; }
  template <typename F>
  void takeWrites(F&& f) {
    for (uint16_t page : writtenPages_) {
      Range& r = written_[page];
      uint32_t base = uint32_t(page) * kMemoryPageSize;
      f(base + r.begin, base + r.end);
      r = Range{};
    }
    writtenPages_.clear();
  }
  bool anyWrites() const { return !writtenPages_.empty(); }

 private:
  void noteWrite(uint32_t lin, uint32_t len) {
    if (tracking_) [[unlikely]]
      markWritten(lin, len);
  }
  void markWritten(uint32_t lin, uint32_t len);
  uint32_t check(uint32_t lin, uint32_t len) const {
    if (lin > kMemorySize || len > kMemorySize - lin) outOfRange(lin, len);
    return lin;
  }
  [[noreturn]] static void outOfRange(uint32_t lin, uint32_t len);
  // Little-endian values at a checked address: one move on a little-endian host.
  template <typename T>
  T load(uint32_t lin) const {
    if constexpr (std::endian::native == std::endian::little) {
      T v;
      std::memcpy(&v, bytes_.get() + lin, sizeof v);
      return v;
    } else {
      T v = 0;
      for (size_t i = 0; i < sizeof(T); ++i) v = T(v | (T(bytes_[lin + i]) << (8 * i)));
      return v;
    }
  }
  template <typename T>
  void store(uint32_t lin, T v) {
    noteWrite(lin, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes_.get() + lin, &v, sizeof v);
    } else {
      for (size_t i = 0; i < sizeof(T); ++i) bytes_[lin + i] = uint8_t(v >> (8 * i));
    }
  }

  struct FreeAligned {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeAligned> bytes_;
  struct Range {
    uint16_t begin = 0, end = 0;  // offsets in the page; end 0: nothing written
  };
  static constexpr uint32_t kPages = kMappedSize / kMemoryPageSize;
  bool tracking_ = false;
  std::array<Range, kPages> written_{};
  std::vector<uint16_t> writtenPages_;
};

}  // namespace pc
