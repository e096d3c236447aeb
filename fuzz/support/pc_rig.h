// A simulated PC for the harnesses that need DOS: the BIOS, and DOS with drive C: on a host
// directory of this process's own. One PC serves all the inputs of a harness run: each input
// starts on an empty drive C: with C:\ current, and must leave DOS as it found it (the same
// memory blocks, no host file left open), which is checked. Console output is kept; no key is
// ever typed, so a program that waits for one ends the run (pc::RunEnded).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"

namespace fuzz {

// Writes a file under drive C: ("PKGINFO/EDIT.TXT"), making its directories.
void putFile(std::string_view relative, std::string_view content);

class Pc {
 public:
  explicit Pc(std::vector<pc::ProgramInfo> programs,
              std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"});

  // Runs a program as DOS's loader would; its exit code (negative: DOS's error for the load).
  // With `program`, that program runs under the path, which needs no file.
  int run(std::string_view dosPath, std::string_view tail = "", const pc::ProgramInfo* program = nullptr);

  // One input: the drive emptied and the state noted at the start, compared at the end.
  class Round {
   public:
    explicit Round(Pc& pc);
    ~Round();
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

   private:
    Pc& pc_;
    std::vector<uint16_t> blocks_;
    size_t descriptors_;
  };

  pc::Machine m;
  pc::Bios bios{m};
  pc::ProgramRegistry registry;
  std::string console;
  std::unique_ptr<pc::Dos> dos;

 private:
  std::vector<uint16_t> memoryBlocks();
};

// A built-in program whose main is `body` (with the entry registers: DS is the PSP).
pc::ProgramInfo bodyProgram(std::string fileName, uint16_t paragraphs,
                            std::function<int(pc::Machine&, pc::Program&, pc::Regs&)> body);

}  // namespace fuzz
