// A package archive: a ZIP file read by libzip from a buffer that VOLKIT filled through DOS.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/outcome.h"
#include "platform/programs/volkit_paths.h"

struct zip;

namespace pc::volkit {

struct ArchiveEntry {
  uint64_t index = 0;  // libzip's
  std::string name;    // as the archive holds it
  PackagePath target;
  uint64_t size = 0;  // uncompressed
};

class Archive {
 public:
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Opens the archive held in `bytes` (which it keeps). Fails with a message when the ZIP
  // structure is damaged.
  static Result<std::unique_ptr<Archive>, std::string> open(std::vector<uint8_t> bytes);

  // Every entry with the package path it unpacks to. Fails with a message naming the first
  // entry that is refused: a path that leaves the DOS directory or that DOS cannot hold, a
  // symbolic link, an encrypted entry, or a name that two entries share.
  Result<std::vector<ArchiveEntry>, std::string> listEntries();

  // Decompresses one entry, handing it to `sink` in pieces; libzip checks its CRC and size
  // at the end. Fails with a message when the data is damaged, with an empty one when `sink`
  // returned false.
  Result<void, std::string> read(const ArchiveEntry& entry, const std::function<bool(const uint8_t*, size_t)>& sink);

 private:
  Archive() = default;
  std::vector<uint8_t> bytes_;
  zip* zip_ = nullptr;
};

}  // namespace pc::volkit
