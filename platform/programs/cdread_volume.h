// The ISO 9660 and High Sierra structures CDREAD reads: the primary volume descriptor and
// directory records. Pure functions over the bytes read from the unit; every length and
// offset in them is checked before use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc::cdread {

inline constexpr uint32_t kSectorSize = 2048;
inline constexpr uint32_t kFirstDescriptor = 16;
inline constexpr uint32_t kMaxDescriptors = 64;  // descriptors looked at before giving up

enum class VolumeFormat { Iso9660, HighSierra };

struct DirEntry {
  std::string name;    // without the ";1" version and a trailing "."
  uint32_t start = 0;  // byte offset of the data on the volume
  uint32_t size = 0;   // bytes
  bool directory = false;
  bool hidden = false;  // the existence flag
  // When it was recorded: years since 1900, month, day, hour, minute, second (0 when unknown).
  std::array<uint8_t, 6> recorded{};
};

struct Volume {
  VolumeFormat format = VolumeFormat::Iso9660;
  std::string label;
  uint32_t sectors = 0;    // volume space size in logical blocks
  uint32_t blockSize = 0;  // logical block size
  DirEntry root;
};

enum class DescriptorKind { Primary, Terminator, Other, NotADescriptor };

// What the descriptor sector is; for a primary descriptor with a usable root record, the
// volume.
DescriptorKind classifyDescriptor(std::span<const uint8_t> sector);
std::optional<Volume> parsePrimaryDescriptor(std::span<const uint8_t> sector);

// The entries of a directory's data (its sectors in order), "." and ".." left out. Records do
// not cross the boundaries of 2048-byte sectors, also where logical blocks are smaller (the
// block size only turns extents into byte offsets); a zero length byte ends the records of a
// sector. Malformed records end the sector they are in.
std::vector<DirEntry> parseDirectory(std::span<const uint8_t> data, VolumeFormat format, uint32_t blockSize);

std::string formatName(VolumeFormat format);

}  // namespace pc::cdread
