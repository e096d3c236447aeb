/*
 * Turns sectors and byte ranges fetched through a Client into a parsed volume and directory lists.
 * The bytes are gathered from the transfer buffer into host vectors before parsing, and `why`
 * separates driver failures from unusable disc contents.
 */
#include "platform/programs/cdread_reader.h"

namespace pc::cdread {

std::optional<Volume> readVolume(Client& c, ReadFailure& why) {
  why = ReadFailure::None;
  Memory& mem = c.m.mem();
  // Looks at sectors 16 to 79 at most. Other descriptors are passed over; a terminator, a sector
  // that is no descriptor or a primary one that fails to parse ends the search as NoVolume.
  for (uint32_t s = kFirstDescriptor; s < kFirstDescriptor + kMaxDescriptors; ++s) {
    std::vector<uint8_t> sector;
    bool ok = c.readSectors(s, 1, [&](FarPtr p, uint16_t) {
      auto bytes = mem.span(p.linear(), kSectorSize);
      sector.assign(bytes.begin(), bytes.end());
      return true;
    });
    if (!ok) {
      // A read past the end of a short image: no descriptor there.
      if (!c.stalled && (c.status & dosdev::kStatusCode) == dosdev::kErrSectorNotFound) break;
      why = ReadFailure::Driver;
      return std::nullopt;
    }
    DescriptorKind kind = classifyDescriptor(sector);
    if (kind == DescriptorKind::Primary) {
      if (auto v = parsePrimaryDescriptor(sector)) return v;
      break;
    }
    if (kind != DescriptorKind::Other) break;
  }
  why = ReadFailure::NoVolume;
  return std::nullopt;
}

std::optional<std::vector<DirEntry>> readDirectory(Client& c, const Volume& volume, const DirEntry& dir,
                                                   ReadFailure& why) {
  why = ReadFailure::None;
  // Computed in 64 bits, since 2097152 blocks of 2048 bytes already reach 2^32. Checking first
  // also keeps a wild size from reaching reserve.
  if (dir.size > kMaxDirectoryBytes || uint64_t(dir.start) + dir.size > uint64_t(volume.sectors) * volume.blockSize) {
    why = ReadFailure::Damaged;
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  data.reserve(dir.size);
  Memory& mem = c.m.mem();
  bool ok = c.readBytes(dir.start, dir.size, [&](FarPtr p, uint16_t n) {
    auto bytes = mem.span(p.linear(), n);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return true;
  });
  if (!ok) {
    why = ReadFailure::Driver;
    return std::nullopt;
  }
  return parseDirectory(data, volume.format, volume.blockSize);
}

}  // namespace pc::cdread
