// Offsets in the BIOS data area (segment 0040h) and the video memory geometry.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/machine/memory.h"

namespace pc::bda {

inline constexpr uint16_t kSeg = 0x0040;

inline constexpr uint16_t kComPorts = 0x00;   // 4 words
inline constexpr uint16_t kLptPorts = 0x08;   // 3 words
inline constexpr uint16_t kEquipment = 0x10;  // word
inline constexpr uint16_t kMemoryKiB = 0x13;  // word
inline constexpr uint16_t kKbdFlags = 0x17;   // byte: shift states
inline constexpr uint16_t kKbdFlags2 = 0x18;  // byte: left-hand and pressed states
inline constexpr uint16_t kKbdHead = 0x1A;    // word: offset in 0040h of the next key
inline constexpr uint16_t kKbdTail = 0x1C;    // word: offset of the next free place
inline constexpr uint16_t kKbdBuffer = 0x1E;  // 16 words
inline constexpr uint16_t kKbdBufferEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;      // byte
inline constexpr uint16_t kColumns = 0x4A;        // word
inline constexpr uint16_t kPageSize = 0x4C;       // word: bytes per page
inline constexpr uint16_t kPageOffset = 0x4E;     // word: offset of the active page
inline constexpr uint16_t kCursorPos = 0x50;      // 8 words: column low, row high
inline constexpr uint16_t kCursorShape = 0x60;    // word: end line low, start line high
inline constexpr uint16_t kActivePage = 0x62;     // byte
inline constexpr uint16_t kCrtcPort = 0x63;       // word
inline constexpr uint16_t kModeControl = 0x65;    // byte
inline constexpr uint16_t kPalette = 0x66;        // byte
inline constexpr uint16_t kTicks = 0x6C;          // dword
inline constexpr uint16_t kMidnight = 0x70;       // byte
inline constexpr uint16_t kBreakFlag = 0x71;      // byte: bit 7 set by Ctrl-Break
inline constexpr uint16_t kKbdStart = 0x80;       // word: buffer start offset
inline constexpr uint16_t kKbdEnd = 0x82;         // word: buffer end offset
inline constexpr uint16_t kRowsMinus1 = 0x84;     // byte
inline constexpr uint16_t kCharHeight = 0x85;     // word
inline constexpr uint16_t kVideoControl = 0x87;   // byte
inline constexpr uint16_t kVideoSwitches = 0x88;  // byte
inline constexpr uint16_t kVgaFlags = 0x89;       // byte
inline constexpr uint16_t kKbdType = 0x96;        // byte: bit 4 enhanced keyboard
inline constexpr uint16_t kKbdLeds = 0x97;        // byte
inline constexpr uint16_t kRtcWait = 0xA0;        // byte

inline constexpr uint32_t kTicksPerDay = 0x1800B0;

inline constexpr uint8_t kEnhancedKeyboard = 0x10;

inline uint32_t lin(uint16_t off) { return (uint32_t(kSeg) << 4) + off; }

// The video memory window a text mode uses: 32 KiB at B800h (colour) or B000h (mode 7).
inline constexpr uint32_t kVideoWindow = 0x8000;
inline uint16_t videoSegment(uint8_t mode) { return (mode & 0x7F) == 7 ? 0xB000 : 0xB800; }

// The screen geometry as the data area states it, brought into a safe range: programs may
// poke these bytes, and nothing that reads them may run outside video memory.
struct Geometry {
  uint8_t mode;
  int columns;
  int rows;
  uint32_t base;        // linear address of the video window
  uint16_t pageOffset;  // of the active page
  uint8_t page;
  uint32_t cellAddress(uint16_t pageStart, int x, int y) const {
    uint32_t off = uint32_t(pageStart) + uint32_t((y * columns + x) * 2);
    return base + (off & (kVideoWindow - 2));
  }
};

inline Geometry geometry(const Memory& mem) {
  Geometry g;
  g.mode = mem.rb(lin(kVideoMode));
  g.columns = std::clamp<int>(mem.rw(lin(kColumns)), 1, 255);
  g.rows = std::clamp<int>(mem.rb(lin(kRowsMinus1)) + 1, 1, 255);
  g.base = uint32_t(videoSegment(g.mode)) << 4;
  g.pageOffset = mem.rw(lin(kPageOffset));
  g.page = mem.rb(lin(kActivePage)) & 7;
  return g;
}

}  // namespace pc::bda
