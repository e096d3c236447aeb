// The host side of a DOS program. DOS's loader (INT 21h AX=4B00h) makes one Program object per
// run from the registry's factory; it lives while the program runs, and on after INT 21h
// AH=31h while the program stays resident, so that its handlers keep working. The program's
// memory image, PSP and environment are real memory; its code is host code behind entry stubs
// placed in its own memory block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/regs.h"

namespace pc {

class Machine;

class Program {
 public:
  virtual ~Program() = default;

  // The entry point. DS = ES = the PSP segment, CS = the segment of the program's code
  // (PSP + 10h), as DOS starts an .EXE. Returning is the same as INT 21h AH=4Ch with the
  // returned value as exit code.
  virtual int main(Machine& m, Regs& entry) = 0;

  // The language runtime's exit chain (Pascal's ExitProc): a handler that puts itself at the
  // front saves the previous value and gives it back when it runs. DOS runs the chain when the
  // program terminates with AH=4Ch, from any depth of its code, before it frees the program's
  // memory and closes its files. Handlers may read and change exitCode.
  std::function<void()> exitProc;
  int exitCode = 0;

  void runExitChain() {
    while (exitProc) {
      auto handler = std::move(exitProc);
      exitProc = nullptr;
      handler();
    }
  }
};

struct ProgramInfo {
  std::string fileName;  // upper-case 8.3 name by which DOS finds it, "KAVELO.EXE"
  // Paragraphs the loader gives the program's memory block, PSP included; 0 means the whole
  // largest free block, as for a .COM file.
  uint16_t paragraphs = 0;
  std::function<std::unique_ptr<Program>()> create;
};

// The built-in programs. The executables fill it; the PC itself knows no program.
class ProgramRegistry {
 public:
  void add(ProgramInfo info) { programs_.push_back(std::move(info)); }
  // By file name, letter case ignored ("kavelo.exe" finds KAVELO.EXE).
  const ProgramInfo* find(std::string_view fileName) const;
  const std::vector<ProgramInfo>& all() const { return programs_; }

 private:
  std::vector<ProgramInfo> programs_;
};

}  // namespace pc
