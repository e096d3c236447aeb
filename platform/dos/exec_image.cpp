/*
 * Turns a program file's raw bytes into a checked plan, then carries that plan out in emulated
 * memory. The plan holds only numbers and offsets, so the copying step needs the same file bytes
 * again. Relocation targets are checked while planning and not again while placing, so a plan must
 * come from here.
 */
#include "platform/dos/exec_image.h"

#include "platform/dos/dos_interface.h"

namespace pc::image {

namespace {

// Little-endian, with no bounds check: callers first make sure that both bytes exist.
uint16_t word(std::span<const uint8_t> b, uint32_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

}  // namespace

bool isExe(std::span<const uint8_t> file) {
  return file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
}

Result<Plan, uint16_t> plan(std::span<const uint8_t> file) {
  Plan p;
  if (!isExe(file)) {
    if (file.size() > kMaxComSize) return failure(doserr::kNoMemory);
    p.moduleSize = uint32_t(file.size());
    p.ss = 0;
    p.sp = 0xFFFE;
    p.cs = 0;
    p.ip = 0x100;
    p.minExtra = 0x10;  // a little stack beyond the image
    return p;
  }
  if (file.size() < mz::kHeaderSize) return failure(doserr::kBadFormat);
  p.exe = true;
  uint32_t pages = word(file, mz::kPages);
  uint32_t lastBytes = word(file, mz::kLastPageBytes);
  if (pages == 0 || lastBytes >= 512) return failure(doserr::kBadFormat);
  // With 3 pages and 100 bytes in the last, the image ends at 1536 - 412 = 1124; file bytes beyond
  // that are ignored.
  uint32_t end = pages * 512 - (lastBytes ? 512 - lastBytes : 0);
  uint32_t header = uint32_t(word(file, mz::kHeaderParagraphs)) * 16;
  if (end > file.size() || header < mz::kHeaderSize || header > end) return failure(doserr::kBadFormat);
  p.moduleOffset = header;
  p.moduleSize = end - header;
  uint32_t count = word(file, mz::kRelocations);
  uint32_t table = word(file, mz::kRelocationTable);
  // Sums stay in 32 bits, so a 16-bit table offset plus 65535 entries of 4 bytes cannot wrap past
  // this test.
  if (count && (table < mz::kHeaderSize || table + count * 4 > header)) return failure(doserr::kBadFormat);
  p.relocations.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Relocation r{word(file, table + 4 * i), word(file, table + 4 * i + 2)};
    // The word it names lies in the module.
    uint32_t at = uint32_t(r.segment) * 16 + r.offset;
    if (at + 2 > p.moduleSize) return failure(doserr::kBadFormat);
    p.relocations.push_back(r);
  }
  p.minExtra = word(file, mz::kMinExtra);
  p.maxExtra = word(file, mz::kMaxExtra);
  p.loadHigh = p.minExtra == 0 && p.maxExtra == 0;
  p.ss = word(file, mz::kSs);
  p.sp = word(file, mz::kSp);
  p.cs = word(file, mz::kCs);
  p.ip = word(file, mz::kIp);
  // An empty module fails here too, since even entry 0:0 is not below size 0.
  if (uint32_t(p.cs) * 16 + p.ip >= p.moduleSize) return failure(doserr::kBadFormat);
  return p;
}

Result<void, uint16_t> place(Memory& mem, const Plan& p, std::span<const uint8_t> file, uint16_t loadSeg,
                             uint16_t relocationFactor, uint16_t limitSeg) {
  uint32_t start = uint32_t(loadSeg) * 16;
  if (start + p.moduleSize > uint32_t(limitSeg) * 16 || p.moduleOffset + p.moduleSize > file.size())
    return failure(doserr::kNoMemory);
  mem.write(start, file.subspan(p.moduleOffset, p.moduleSize));
  for (const Relocation& r : p.relocations) {
    uint32_t at = start + uint32_t(r.segment) * 16 + r.offset;
    // The sum wraps at 16 bits: a stored 0010h with factor 1234h becomes 1244h.
    mem.ww(at, uint16_t(mem.rw(at) + relocationFactor));
  }
  return {};
}

}  // namespace pc::image
