// CDDRIVE's drives as DOS sees them: the volume of a driver's unit, read through its request
// headers (cdread_client.h), its directories turned into DOS directory entries: upper-case 8.3
// names (a name that does not fit is not shown, as on the other drives), read-only
// attributes, DOS time stamps.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/programs/cdread_client.h"
#include "platform/programs/cdread_volume.h"

namespace pc::cddrive {

struct DosEntry {
  std::array<char, 11> fcb{};  // "FILE    EXT"
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  uint32_t start = 0;  // byte offset of its data on the volume
  bool directory() const { return attributes & dosattr::kDirectory; }
};

// A directory's entries in the order of its records (of two records with the same DOS name,
// the first), and its own time stamp (its "." record's).
struct Listing {
  std::vector<DosEntry> entries;
  uint16_t time = 0, date = (1 << 5) | 1;
  // The index in entries of the entry named `fcb`, or npos.
  static constexpr size_t npos = size_t(-1);
  size_t find(const std::array<char, 11>& fcb) const;
  std::vector<uint32_t> byName;  // the indexes in entries, sorted by name
};

// The DOS form of a name on the volume: upper case, 8.3; nothing when it does not fit.
std::optional<std::array<char, 11>> dosName(std::string_view name);
// The DOS time stamp of a record's recording time (1980-01-01 0:00 for earlier or none).
void dosTimeStamp(const std::array<uint8_t, 6>& recorded, uint16_t& time, uint16_t& date);

class Volumes {
 public:
  Volumes(Machine& m, uint16_t psp);

  // The volume of a unit, for its drive record at installation.
  std::optional<cdread::Volume> readVolume(FarPtr device, uint8_t unit);

  // Everything below works on drive record `drive` (its index in the table) and answers a DOS
  // error when the driver fails (13h + its error code) or the name is not there.

  // The root as an entry of its own.
  DosEntry root(int drive) const;
  Result<const Listing*, uint16_t> listing(int drive, const DosEntry& dir);
  // The entry a path without its drive names ("DIR\FILE.EXT", "" for the root).
  Result<DosEntry, uint16_t> lookup(int drive, std::string_view path);
  // `count` bytes of the volume from `offset` to `to`; past the volume's end, sector not found.
  Result<void, uint16_t> read(int drive, uint64_t offset, uint32_t count, FarPtr to);

 private:
  // Makes sector `sector` of the drive one of those in the sector buffer; where it is there.
  Result<FarPtr, uint16_t> buffered(int drive, uint32_t sector);
  Result<void, uint16_t> readLong(int drive, uint32_t first, uint16_t count, FarPtr to);
  uint32_t volumeSectors(int drive) const;  // in 2048-byte sectors

  Machine& m_;
  uint16_t psp_;
  cdread::Client client_;
  // What the sector buffer holds: `held` sectors of drive `heldDrive` from `heldFirst`.
  int heldDrive_ = -1;
  uint32_t heldFirst_ = 0;
  uint16_t held_ = 0;
  // The directories read so far, by drive and start; dropped when it grows large.
  std::map<std::pair<int, uint32_t>, Listing> directories_;
};

}  // namespace pc::cddrive
