// COMMAND.COM's calls into DOS, all through INT 21h, with a scratch area in its own memory
// block for the texts and records DOS reads and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::shell {

struct DosCalls {
  Machine& m;
  uint16_t psp;

  // Scratch layout in the program's block, behind the PSP and the entry stub.
  static constexpr uint16_t kPath = 0x0200;    // 128 bytes: an ASCIIZ path
  static constexpr uint16_t kParams = 0x0280;  // 14 bytes: the exec parameter block
  static constexpr uint16_t kTail = 0x0290;    // 128 bytes: a command tail
  static constexpr uint16_t kBuffer = 0x0310;  // 512 bytes: file reads, directory, output
  static constexpr uint16_t kBufferSize = 0x200;
  static constexpr uint16_t kDta = 0x0510;   // 43 bytes: the searches' record
  static constexpr uint16_t kLine = 0x0540;  // 130 bytes: 0Ah's buffer for a typed line
  static constexpr uint16_t kEnd = 0x05D0;   // bytes the block needs from the PSP on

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

  // A line typed at standard input (AH=0Ah, up to 127 characters), without its CR.
  std::string readLine();
  // AX=4300h: the attributes, nothing when the name does not exist.
  std::optional<uint16_t> attributes(std::string_view path);
  // AH=47h: "D:\DIR" for that drive; nothing for a drive that is not there.
  std::optional<std::string> currentDirectory(char drive);
  bool changeDirectory(std::string_view path);                 // AH=3Bh
  std::optional<std::string> trueName(std::string_view path);  // AH=60h
  std::optional<uint64_t> freeBytes(char drive);               // AH=36h

  // A directory entry found by 4Eh or 4Fh (the DTA in the scratch area).
  struct Entry {
    std::string name;
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
  };
  std::optional<Entry> findFirst(std::string_view pattern, uint8_t mask);
  std::optional<Entry> findNext();

  // A file read piece by piece: AH=3Dh, then 3Fh into the scratch buffer, then 3Eh.
  std::optional<uint16_t> openRead(std::string_view path);
  std::string_view readPiece(uint16_t handle);  // empty at the end or on an error
  void close(uint16_t handle);

  // The strings of the program's own environment block, and a new set of them: the block is
  // grown (AH=4Ah) or moved to a larger one (48h, 49h) when they do not fit.
  std::vector<std::string> environment();
  bool setEnvironment(const std::vector<std::string>& strings);

 private:
  // Puts an ASCIIZ path into the scratch area; false when it does not fit.
  bool putPath(std::string_view path);
  // AX with DS:DX = the path; the registers DOS returns, nothing when it failed.
  std::optional<Regs> pathCall(uint16_t ax, std::string_view path);
};

}  // namespace pc::shell
