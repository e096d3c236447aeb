// Program segment prefixes and environment blocks, laid out as DOS builds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/memory.h"

namespace pc::psp {

inline constexpr uint16_t kInt20 = 0x00;            // CD 20
inline constexpr uint16_t kMemoryTop = 0x02;        // segment behind the program's block
inline constexpr uint16_t kTerminate = 0x0A;        // far pointer: INT 22h at the start
inline constexpr uint16_t kCtrlC = 0x0E;            // far pointer: INT 23h
inline constexpr uint16_t kCriticalError = 0x12;    // far pointer: INT 24h
inline constexpr uint16_t kParent = 0x16;           // word
inline constexpr uint16_t kHandles = 0x18;          // 20 bytes, FFh = unused
inline constexpr uint16_t kEnvironment = 0x2C;      // word
inline constexpr uint16_t kHandleCount = 0x32;      // word
inline constexpr uint16_t kHandlePointer = 0x34;    // far pointer
inline constexpr uint16_t kPreviousPsp = 0x38;      // far pointer
inline constexpr uint16_t kVersion = 0x40;          // word, what 30h reports to this program
inline constexpr uint16_t kDosCall = 0x50;          // CD 21 CB
inline constexpr uint16_t kFcb1 = 0x5C;
inline constexpr uint16_t kFcb2 = 0x6C;
inline constexpr uint16_t kCommandTail = 0x80;      // count byte, text, CR
inline constexpr uint16_t kHandleTableSize = 20;
inline constexpr uint16_t kParagraphs = 0x10;

struct Vectors {
  FarPtr terminate, ctrlC, criticalError;
};

// Writes a fresh PSP at `seg` (256 bytes): the fields above, an empty handle table, empty FCBs
// and an empty command tail.
void build(Memory& mem, uint16_t seg, uint16_t memoryTop, uint16_t parent, uint16_t environment,
           const Vectors& saved, uint16_t version);
// Whether `seg` holds a PSP (it starts with INT 20h).
bool looksLikePsp(const Memory& mem, uint16_t seg);
Vectors savedVectors(const Memory& mem, uint16_t seg);

// The command tail: up to 126 characters of text, stored as count, text, CR.
void writeCommandTail(Memory& mem, uint16_t seg, std::string_view text);
// The text of a command tail at `p` (count byte first), cut at the count or at a CR.
std::string readCommandTail(const Memory& mem, FarPtr p);

}  // namespace pc::psp

namespace pc::env {

inline constexpr size_t kMaxStrings = 32768;  // largest environment DOS accepts

// The strings of the block at `seg`; no result when no double zero ends it within 32 KiB.
std::optional<std::vector<std::string>> readStrings(const Memory& mem, uint16_t seg);
// The program path after the strings, "" when there is none.
std::string programPath(const Memory& mem, uint16_t seg);
// Bytes a block of these strings and this program path takes.
size_t blockSize(const std::vector<std::string>& strings, std::string_view programPath);
// Writes the strings, a zero, the word 1 and the program path (ASCIIZ).
void write(Memory& mem, uint16_t seg, const std::vector<std::string>& strings, std::string_view programPath);

}  // namespace pc::env
