// A simulated PC for the harnesses that need DOS: the tests' stepped PC with drive C: on a
// temporary host directory of its own. One PC serves all the inputs of a harness run: each
// input starts on an empty drive C: with C:\ current, and must leave DOS as it found it (the
// same memory blocks, no host file left open), which is checked. Console output is kept; no
// key is ever typed, so a program that waits for one ends the run (pc::RunEnded).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/stepped_pc.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_program.h"

namespace fuzz {

class Pc {
 public:
  explicit Pc(std::vector<pc::ProgramInfo> programs,
              std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"});

  // Runs a program as DOS's loader would; its exit code (negative: DOS's error for the load).
  // With `program`, that program runs under the path, which needs no file.
  int run(std::string_view dosPath, std::string_view tail = "", const pc::ProgramInfo* program = nullptr);
  // Writes a file under drive C: ("PKGINFO/EDIT.TXT"), making its directories.
  void put(std::string_view relative, std::string_view content) { driveC_.put(relative, content); }
  // Every file and directory under drive C: ("BIN/", "BIN/EDIT.EXE" -> content).
  std::map<std::string, std::string> files() const;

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

  std::string console;

 private:
  std::vector<uint16_t> memoryBlocks();

  ordane::test::TempDir driveC_{"ordane-fuzz"};
  pc::ProgramRegistry registry_;
  std::unique_ptr<ordane::test::SteppedPc> pc_;

 public:
  pc::Machine& m;
  pc::Dos& dos;
};

}  // namespace fuzz
