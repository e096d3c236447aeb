// The program-wide state of one TROVELLE run, and where the run keeps its buffers and the
// resident part it builds inside its memory block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_call.h"
#include "platform/machine/machine.h"

namespace trovelle {

// Offsets from the PSP. The buffers lie in the part of the PSP block that the resident part
// overwrites when it is moved down: they are needed only before that.
inline constexpr uint16_t kNameBuffer = 0x0100;  // 128 bytes: the image name, ASCIIZ
inline constexpr uint16_t kPathBuffer = 0x0180;  // 128 bytes: full path, then the descriptor
inline constexpr uint16_t kBufferSize = 0x80;
inline constexpr uint16_t kContinuationEntry = 0x0200;  // the unload's continuation stub
// The resident part is built at offset 0 of the segment this many paragraphs above the PSP.
inline constexpr uint16_t kBuildParagraphs = 0x21;
// The whole block: the PSP and buffers, and room for a resident part of up to one segment.
inline constexpr uint16_t kProgramParagraphs = kBuildParagraphs + 0x1000;

struct Trovelle {
  explicit Trovelle(pc::Machine& machine) : m(machine) {}

  pc::Machine& m;
  uint16_t psp = 0;
  std::string tail;
  bool quiet = false;
  bool reallyQuiet = false;
  bool installFailed = false;  // an image without "?" in front failed
  uint16_t units = 0;          // unit records made
  uint32_t sdaSaveBytes = 0;   // size of the save buffer

  uint16_t buildSeg() const { return uint16_t(psp + kBuildParagraphs); }
};

// Character by character through INT 21h AH=02h; nothing with /QQ.
void print(Trovelle& t, std::string_view text);

}  // namespace trovelle
