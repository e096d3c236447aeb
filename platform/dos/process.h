// Program segment prefixes and environment blocks, laid out as DOS builds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_interface.h"
#include "platform/machine/memory.h"

namespace pc::psp {

struct Vectors {
  FarPtr terminate, ctrlC, criticalError;
};

// Writes a fresh PSP at `seg` (256 bytes): its fields (dos_interface.h), an empty handle table,
// empty FCBs and an empty command tail.
void build(Memory& mem, uint16_t seg, uint16_t memoryTop, uint16_t parent, uint16_t environment, const Vectors& saved,
           uint16_t version);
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
