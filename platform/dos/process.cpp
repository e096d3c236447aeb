/*
 * Lays out program segment prefixes and environment blocks byte by byte in the machine's memory
 * and reads them back. Segments become linear addresses first, and no state is kept here between
 * calls. On the environment side readStrings and programPath both start from the double zero that
 * endOfStrings finds, so write and blockSize must keep to that same layout.
 */
#include "platform/dos/process.h"

namespace pc::psp {

namespace {
uint32_t at(uint16_t seg, uint16_t off) { return (uint32_t(seg) << 4) + off; }

// Byte 0, the drive, stays 0 for the default drive; the 11 bytes of name and extension after it
// become blanks.
void writeEmptyFcb(Memory& mem, uint16_t seg, uint16_t off, uint32_t len) {
  mem.fill(at(seg, off), len, 0);
  mem.fill(at(seg, uint16_t(off + 1)), 11, ' ');
}
}  // namespace

void build(Memory& mem, uint16_t seg, uint16_t memoryTop, uint16_t parent, uint16_t environment, const Vectors& saved,
           uint16_t version) {
  // Must come first: the writes below set single fields and rely on the rest being zero.
  mem.fill(at(seg, 0), 0x100, 0);
  mem.wb(at(seg, kInt20), 0xCD);
  mem.wb(at(seg, kInt20 + 1), 0x20);
  mem.ww(at(seg, kMemoryTop), memoryTop);
  mem.wd(at(seg, kTerminate), saved.terminate.dword());
  mem.wd(at(seg, kCtrlC), saved.ctrlC.dword());
  mem.wd(at(seg, kCriticalError), saved.criticalError.dword());
  mem.ww(at(seg, kParent), parent);
  // FFh marks a handle slot as closed.
  mem.fill(at(seg, kHandles), kHandleTableSize, 0xFF);
  mem.ww(at(seg, kEnvironment), environment);
  mem.ww(at(seg, kHandleCount), kHandleTableSize);
  mem.wd(at(seg, kHandlePointer), FarPtr(seg, kHandles).dword());
  mem.wd(at(seg, kPreviousPsp), 0xFFFFFFFFu);
  mem.ww(at(seg, kVersion), version);
  // INT 21h and RETF, so that a program can reach DOS by a far call to this place.
  mem.wb(at(seg, kDosCall), 0xCD);
  mem.wb(at(seg, kDosCall + 1), 0x21);
  mem.wb(at(seg, kDosCall + 2), 0xCB);
  writeEmptyFcb(mem, seg, kFcb1, 16);
  writeEmptyFcb(mem, seg, kFcb2, 20);
  writeCommandTail(mem, seg, "");
}

bool looksLikePsp(const Memory& mem, uint16_t seg) {
  return seg != 0 && mem.rb(at(seg, 0)) == 0xCD && mem.rb(at(seg, 1)) == 0x20;
}

Vectors savedVectors(const Memory& mem, uint16_t seg) {
  return Vectors{FarPtr::fromDword(mem.rd(at(seg, kTerminate))), FarPtr::fromDword(mem.rd(at(seg, kCtrlC))),
                 FarPtr::fromDword(mem.rd(at(seg, kCriticalError)))};
}

void writeCommandTail(Memory& mem, uint16_t seg, std::string_view text) {
  // With the count at 80h, 126 characters end at FEh and the CR takes FFh, the last byte of the
  // PSP.
  if (text.size() > 126) text = text.substr(0, 126);
  mem.wb(at(seg, kCommandTail), uint8_t(text.size()));
  for (size_t i = 0; i < text.size(); ++i) mem.wb(at(seg, uint16_t(kCommandTail + 1 + i)), uint8_t(text[i]));
  mem.wb(at(seg, uint16_t(kCommandTail + 1 + text.size())), 0x0D);
}

std::string readCommandTail(const Memory& mem, FarPtr p) {
  uint8_t count = mem.rb(p);
  if (count > 127) count = 127;
  std::string s;
  for (uint16_t i = 0; i < count; ++i) {
    char c = char(mem.rb(p + uint16_t(1 + i)));
    if (c == '\r') break;
    s.push_back(c);
  }
  return s;
}

}  // namespace pc::psp

namespace pc::env {

namespace {
uint32_t base(uint16_t seg) { return uint32_t(seg) << 4; }

// Offset of the zero that ends the strings, if found within the limit.
std::optional<uint32_t> endOfStrings(const Memory& mem, uint16_t seg) {
  uint32_t b = base(seg);
  for (uint32_t i = 0; i < kMaxStrings && b + i < kMemorySize; ++i) {
    if (mem.rb(b + i) != 0) continue;
    // In "A=1", 0, 0 the zero at 3 follows a character and is passed over; the one at 4 ends the
    // strings. A zero at 0 is an empty environment.
    if (i == 0 || mem.rb(b + i - 1) == 0) return i;
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::vector<std::string>> readStrings(const Memory& mem, uint16_t seg) {
  auto end = endOfStrings(mem, seg);
  if (!end) return std::nullopt;
  std::vector<std::string> out;
  std::string cur;
  uint32_t b = base(seg);
  for (uint32_t i = 0; i < *end; ++i) {
    char c = char(mem.rb(b + i));
    if (c == 0) {
      out.push_back(std::move(cur));
      // A moved-from string has no specified content, so it is emptied before the next one.
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return out;
}

std::string programPath(const Memory& mem, uint16_t seg) {
  auto end = endOfStrings(mem, seg);
  if (!end) return "";
  uint32_t p = base(seg) + *end + 1;
  // This word counts the strings that follow; zero means there is no path.
  if (p + 2 >= kMemorySize || mem.rw(p) == 0) return "";
  uint32_t s = p + 2;
  std::string path;
  while (s < kMemorySize && path.size() < 128 && mem.rb(s) != 0) path.push_back(char(mem.rb(s++)));
  return path;
}

// For "A=1" and "C:\X.EXE": 1 + 4 + 2 + 8 + 1 = 16 bytes, one paragraph.
size_t blockSize(const std::vector<std::string>& strings, std::string_view programPath) {
  size_t n = 1;
  for (const auto& s : strings) n += s.size() + 1;
  return n + 2 + programPath.size() + 1;
}

// Writes exactly blockSize bytes and tests no bound, so the block must have that size already. An
// empty string would read back as the end of the strings.
void write(Memory& mem, uint16_t seg, const std::vector<std::string>& strings, std::string_view programPath) {
  uint32_t p = base(seg);
  for (const auto& s : strings) {
    for (char c : s) mem.wb(p++, uint8_t(c));
    mem.wb(p++, 0);
  }
  mem.wb(p++, 0);
  mem.ww(p, 1);
  p += 2;
  for (char c : programPath) mem.wb(p++, uint8_t(c));
  mem.wb(p, 0);
}

}  // namespace pc::env
