// VOLKIT's calls into DOS, all through INT 21h, with its path and transfer buffers in its own
// memory block: the archive is read and the package's files are written the way any DOS
// program does it, so DOS's drive mapping and its checks hold for every byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::volkit {

// Offsets from the PSP.
inline constexpr uint16_t kPath = 0x0200;        // 128 bytes: an ASCIIZ DOS path
inline constexpr uint16_t kSecondPath = 0x0280;  // 128 bytes: a rename's new name
inline constexpr uint16_t kDta = 0x0300;         // a search's disk transfer area
inline constexpr uint16_t kTransfer = 0x0400;
inline constexpr uint16_t kTransferSize = 0x8000;
inline constexpr uint16_t kProgramParagraphs = (kTransfer + kTransferSize) / 16;

class DosIo {
 public:
  DosIo(Machine& machine, uint16_t programPsp) : m_(machine), psp_(programPsp) {}

  // The DOS error code of the last call that failed.
  uint16_t error() const { return error_; }
  void setError(uint16_t code) { error_ = code; }  // what a failure of several calls reports

  void write(std::string_view text);  // standard output
  std::string commandTail() const;
  // An environment variable of the program's own environment block; nothing when unset.
  std::optional<std::string> env(std::string_view name) const;

  // AX=4300h: the attributes of a file or directory, nothing when it does not exist.
  std::optional<uint16_t> attributes(std::string_view path);
  bool isFile(std::string_view path);
  bool isDirectory(std::string_view path);

  // The whole file, when it opens and reads without error and holds at most `limit` bytes
  // (a larger file fails with error() 8, not enough memory).
  std::optional<std::vector<uint8_t>> readFile(std::string_view path, uint32_t limit);

  std::optional<uint16_t> open(std::string_view path);    // AX=3D00h, for reading
  std::optional<uint16_t> create(std::string_view path);  // AH=3Ch, normal attributes
  bool writeHandle(uint16_t handle, const uint8_t* data, size_t size);
  bool close(uint16_t handle);
  // AH=68h: what was written through the handle is on the disk, with the file's name.
  bool commit(uint16_t handle);
  bool deleteFile(std::string_view path);
  bool rename(std::string_view from, std::string_view to);  // AH=56h
  bool makeDirectory(std::string_view path);
  bool removeDirectory(std::string_view path);
  // AH=4Eh/4Fh: the names of the files (no directories) that match `pattern`, in DOS's order;
  // nothing when the search fails other than by finding none.
  std::optional<std::vector<std::string>> findFiles(std::string_view pattern);

 private:
  bool putPath(std::string_view path, uint16_t at = kPath);
  Regs call(Regs r);
  // A function that takes only an ASCIIZ path in DS:DX (41h, 39h, 3Ah).
  bool pathCall(uint8_t function, std::string_view path);

  Machine& m_;
  uint16_t psp_;
  uint16_t error_ = 0;
};

// A DOS error code as a short phrase ("file not found").
std::string dosErrorText(uint16_t code);

}  // namespace pc::volkit
