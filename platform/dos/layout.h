// Where the DOS kernel keeps its structures in conventional memory. Each area belongs to one
// part of the kernel; the list of lists is filled by the file and device part, except the word
// in front of it (the first memory control block), which the process part writes.
#pragma once

#include <cstdint>

namespace pc::doslayout {

inline constexpr uint16_t kVectorStubSeg = 0x0070;  // 1 KiB: entry stubs of INT 20h-2Fh (process part)
inline constexpr uint16_t kDeviceSeg = 0x00B0;      // 2 KiB: device headers and their stubs (file part)
inline constexpr uint16_t kListOfListsSeg = 0x0130; // 512 bytes; the list itself at offset 10h
inline constexpr uint16_t kListOfListsOff = 0x0010; //   NUL device header at offset 22h of it
inline constexpr uint16_t kSdaSeg = 0x0150;         // 2 KiB: swappable data area (process part)
inline constexpr uint16_t kFileTableSeg = 0x01D0;   // 4 KiB: system file table, if kept in memory (file part)
inline constexpr uint16_t kFirstMcbSeg = 0x02D0;    // memory control blocks from here to 9FFFh
inline constexpr uint16_t kMemoryTopSeg = 0xA000;   // 640 KiB

// Swappable data area offsets (DOS 4+ layout). The kernel keeps this state in the area itself,
// not in host variables, so that a resident program that swaps the area out and back around
// its own DOS calls protects the interrupted DOS call as on a real system.
inline constexpr uint16_t kSdaCriticalError = 0x00;  // byte
inline constexpr uint16_t kSdaInDos = 0x01;          // byte: DOS functions in progress
inline constexpr uint16_t kSdaExtendedError = 0x04;  // word: the last error code
inline constexpr uint16_t kSdaDta = 0x0C;            // far pointer: current disk transfer area
inline constexpr uint16_t kSdaCurrentPsp = 0x10;     // word
inline constexpr uint16_t kSdaReturnCode = 0x14;     // word: exit code (low) and type (high) for 4Dh
inline constexpr uint16_t kSdaCurrentDrive = 0x16;   // byte: 0 = A:
inline constexpr uint16_t kSdaBreakFlag = 0x17;      // byte: the 33h Ctrl-Break setting
inline constexpr uint16_t kSdaInDosSize = 0x0600;    // bytes swapped while InDOS is set (5D06h CX)
inline constexpr uint16_t kSdaAlwaysSize = 0x0018;   // bytes swapped always (5D06h DX)

}  // namespace pc::doslayout
