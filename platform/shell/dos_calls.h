// COMMAND.COM's calls into DOS, all through INT 21h, with a scratch area in its own memory
// block for the texts and records DOS reads and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc::shell {

struct DosCalls {
  Machine& m;
  uint16_t psp;

  // Scratch layout in the program's block, behind the PSP and the entry stub.
  static constexpr uint16_t kPath = 0x0200;     // 128 bytes: an ASCIIZ path
  static constexpr uint16_t kParams = 0x0280;   // 14 bytes: the exec parameter block
  static constexpr uint16_t kTail = 0x0290;     // 128 bytes: a command tail
  static constexpr uint16_t kBuffer = 0x0310;   // 512 bytes: file reads, directory, output
  static constexpr uint16_t kBufferSize = 0x200;
  static constexpr uint16_t kEnd = 0x0510;      // bytes the block needs from the PSP on

  // To standard output (handle 1).
  void write(std::string_view text);
  // A regular file (not a directory) by that path.
  bool fileExists(std::string_view path);
  // The whole file, at most `limit` bytes; no result when it cannot be opened or read, or is
  // a character device.
  std::optional<std::string> readFile(std::string_view path, size_t limit);
  // AH=0Eh; false when the drive did not become current.
  bool selectDrive(char letter);
  // "C:\DIR" for the current drive.
  std::string currentDirectory();
  // AX=4B00h with a copy of the environment; then AH=4Dh. The DOS error code on failure.
  struct ExecOutcome {
    uint16_t error = 0;
    uint8_t exitCode = 0;
  };
  ExecOutcome exec(std::string_view path, std::string_view tail);

 private:
  // Puts an ASCIIZ path into the scratch area; false when it does not fit.
  bool putPath(std::string_view path);
};

}  // namespace pc::shell
