// The instruction test's rows and the machine that runs them: a row gives a case of
// tests/real/instructions.bin.asm, the registers, flags and data it starts with, and what the
// manuals say they are afterwards. Registers a row does not set start with a filler of their
// own and must come back unchanged; flags a row does not name are clear before and must be
// clear after, except those the manuals leave undefined for the instruction.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::test {

// Registers and their parts, as rows name them.
// clang-format off
enum class R : uint8_t {
  EAX, AX, AL, AH, EBX, BX, BL, BH, ECX, CX, CL, CH, EDX, DX, DL, DH,
  ESI, SI, EDI, DI, EBP, BP, ESP, SP, DS, ES, FS, GS, SS,
};
// clang-format on

struct Set {
  R reg;
  uint32_t value;
};

// Bytes at an offset from the base of the data segment (which every segment register but CS
// holds unless the row sets it); the stack starts at its offset 2000h.
struct Bytes {
  uint32_t at;
  std::string bytes;
};

inline constexpr uint16_t kCodeSeg = 0x2000;  // where the cases are
inline constexpr uint16_t kDataSeg = 0x3000;
inline constexpr uint32_t kDataSize = 0x20000;  // cleared before each row
inline constexpr uint32_t kStackTop = 0x2000;

struct Row {
  const char* name;
  const char* code;  // the case
  std::vector<Set> in;
  const char* flagsIn = "";  // "CF ZF": the flags set at the start
  std::vector<Bytes> memory;
  std::vector<Set> out;    // registers that change
  const char* flags = "";  // the flags set at the end
  const char* undefined = "";
  std::vector<R> undefinedRegs;  // registers (or parts) the manuals leave undefined
  std::vector<Bytes> memoryOut;
  // A disagreement of the CPU library with the manuals that platform/cpu cannot mend: the row is
  // run and its difference reported, not asserted; a row that comes out as documented fails, so
  // that the note goes when the library is mended.
  const char* libraryFault = nullptr;
};

// Little-endian bytes of a word, a double word, a quad word.
std::string w(uint16_t v);
std::string d(uint32_t v);
std::string q(uint64_t v);

class InstructionRig {
 public:
  InstructionRig();
  // What differs from the row's expectation, one line each; empty when all is as documented.
  std::vector<std::string> run(const Row& row);
  FarPtr at(const std::string& name) const;

  Machine m;

 private:
  std::map<std::string, uint16_t> directory_;
};

// Runs each row, each failure naming its row.
void runRows(InstructionRig& rig, const std::vector<Row>& rows);

}  // namespace pc::test
