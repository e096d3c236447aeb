// Where the DOS kernel keeps its structures in conventional memory. Each area belongs to one
// part of the kernel; the list of lists is filled by the file and device part, except the word
// in front of it (the first memory control block), which the process part writes.
#pragma once

#include <cstdint>

namespace pc::doslayout {

inline constexpr uint16_t kVectorStubSeg = 0x0070;   // 1 KiB: entry stubs of INT 20h-2Fh, then INT 00h (process part)
inline constexpr uint16_t kDeviceSeg = 0x00B0;       // 2 KiB: device headers and their stubs (file part)
inline constexpr uint16_t kListOfListsSeg = 0x0130;  // 512 bytes; the list itself at offset 10h
inline constexpr uint16_t kListOfListsOff = 0x0010;  //   NUL device header at offset 22h of it
inline constexpr uint16_t kSdaSeg = 0x0150;          // 2 KiB: swappable data area (process part)
inline constexpr uint16_t kFileTableSeg = 0x01D0;    // 4 KiB: system file table, if kept in memory (file part)
inline constexpr uint16_t kCdsSeg = 0x02D0;          // 2.25 KiB: current directory structures, A: to Z: (file part)
inline constexpr uint16_t kFirstMcbSeg = 0x0360;     // memory control blocks from here to 9FFFh
inline constexpr uint16_t kMemoryTopSeg = 0xA000;    // 640 KiB

// The kernel's own handler of INT n (20h to 2Fh), in the stub segment.
constexpr uint16_t vectorStubOffset(uint8_t n) { return uint16_t((n - 0x20) * 0x10); }

// The swappable data area (its fields in dos_interface.h). The kernel keeps this state in the
// area itself, not in host variables, so that a resident program that swaps the area out and
// back around its own DOS calls protects the interrupted DOS call as on a real system.
inline constexpr uint16_t kSdaInDosSize = 0x0600;   // bytes swapped while InDOS is set (5D06h CX)
inline constexpr uint16_t kSdaAlwaysSize = 0x0018;  // bytes swapped always (5D06h DX)

}  // namespace pc::doslayout
