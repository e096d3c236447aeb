// Real DOS program images: how the loader reads a .COM file or an MZ .EXE file (its header, its
// load module and relocations) and places it in memory. Pure functions over the file's bytes,
// so that every lie a header can tell comes back as a DOS error, never as an access outside
// the image or the program's block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/memory.h"
#include "platform/machine/outcome.h"

namespace pc::image {

// The MZ header's fields (offsets in the file).
namespace mz {
inline constexpr uint16_t kSignature = 0x00;      // "MZ" (or "ZM")
inline constexpr uint16_t kLastPageBytes = 0x02;  // bytes in the last 512-byte page, 0: all
inline constexpr uint16_t kPages = 0x04;          // 512-byte pages of the file, header included
inline constexpr uint16_t kRelocations = 0x06;
inline constexpr uint16_t kHeaderParagraphs = 0x08;
inline constexpr uint16_t kMinExtra = 0x0A;  // paragraphs needed beyond the load module
inline constexpr uint16_t kMaxExtra = 0x0C;  // paragraphs wanted; 0 with kMinExtra 0: load high
inline constexpr uint16_t kSs = 0x0E;        // relative to the load segment
inline constexpr uint16_t kSp = 0x10;
inline constexpr uint16_t kIp = 0x14;
inline constexpr uint16_t kCs = 0x16;  // relative to the load segment
inline constexpr uint16_t kRelocationTable = 0x18;
inline constexpr uint16_t kHeaderSize = 0x1C;
}  // namespace mz

// The largest .COM file DOS loads: a segment less the PSP and a word of stack.
inline constexpr uint32_t kMaxComSize = 0x10000 - 0x100 - 2;

struct Relocation {
  uint16_t offset = 0, segment = 0;  // the word at (load segment + segment):offset
};

// What the loader needs to place a program.
struct Plan {
  bool exe = false;
  uint32_t moduleOffset = 0;  // where the load module starts in the file
  uint32_t moduleSize = 0;    // its bytes
  // Paragraphs of memory beyond the PSP and the load module: at least, and at most.
  uint16_t minExtra = 0, maxExtra = 0xFFFF;
  bool loadHigh = false;
  // Relative to the load segment (.COM: the PSP, IP 100h, SP FFFEh).
  uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
  std::vector<Relocation> relocations;

  uint16_t moduleParagraphs() const { return uint16_t((moduleSize + 15) / 16); }
};

bool isExe(std::span<const uint8_t> file);

// The plan for a file's bytes: an MZ image when it starts with the signature, else a .COM
// image. DOS error 11 (bad format) for a header whose sizes, table or entry point lie outside
// the file or the module, 8 (not enough memory) for a .COM file too large for a segment.
Result<Plan, uint16_t> plan(std::span<const uint8_t> file);

// Copies the load module to `loadSeg` and adds `relocationFactor` to each word a relocation
// names (4B03h loads an overlay with a factor of its own); the whole module must fit below
// `limitSeg`.
Result<void, uint16_t> place(Memory& mem, const Plan& p, std::span<const uint8_t> file, uint16_t loadSeg,
                             uint16_t relocationFactor, uint16_t limitSeg);

}  // namespace pc::image
