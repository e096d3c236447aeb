#include "platform/programs/cdread_volume.h"

#include <algorithm>
#include <cstring>

namespace pc::cdread {

namespace {

// Where the two layouts keep the same things.
struct Layout {
  size_t type, id, label, volumeSize, blockSize, root, flags;
  const char* identifier;
};
constexpr Layout kIso{0, 1, 40, 80, 128, 156, 25, "CD001"};
constexpr Layout kHighSierra{8, 9, 48, 88, 136, 180, 24, "CDROM"};
constexpr size_t kRootRecordSize = 34;
constexpr size_t kRecordNameLength = 32;
constexpr size_t kRecordName = 33;
constexpr uint8_t kFlagHidden = 0x01;
constexpr uint8_t kFlagDirectory = 0x02;
constexpr size_t kRecordDate = 18;  // six bytes from here alike in both layouts

const Layout& layoutOf(VolumeFormat f) { return f == VolumeFormat::Iso9660 ? kIso : kHighSierra; }

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::optional<VolumeFormat> formatOf(std::span<const uint8_t> s) {
  if (s.size() < kSectorSize) return std::nullopt;
  if (std::memcmp(s.data() + kIso.id, kIso.identifier, 5) == 0) return VolumeFormat::Iso9660;
  if (std::memcmp(s.data() + kHighSierra.id, kHighSierra.identifier, 5) == 0) return VolumeFormat::HighSierra;
  return std::nullopt;
}

std::string cleanName(const uint8_t* p, size_t n) {
  std::string name;
  for (size_t i = 0; i < n && p[i] != ';'; ++i) name.push_back(p[i] < 0x20 || p[i] == 0x7F ? '_' : char(p[i]));
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// One record at `p` with `room` bytes up to the end of its sector; its length (0: none more in
// this sector) and, when it is a usable entry, the entry.
size_t readRecord(const uint8_t* p, size_t room, const Layout& lay, uint32_t blockSize, std::optional<DirEntry>& out) {
  out.reset();
  size_t len = p[0];
  if (len == 0 || len < kRecordName || len > room) return 0;
  size_t nameLen = p[kRecordNameLength];
  if (kRecordName + nameLen > len || nameLen == 0) return 0;
  const uint8_t* name = p + kRecordName;
  if (nameLen == 1 && (name[0] == 0 || name[0] == 1)) return len;  // "." and ".."
  uint64_t start = (uint64_t(le32(p + 2)) + p[1]) * blockSize;
  if (start > 0xFFFFFFFFu) return len;  // beyond what a driver can address
  DirEntry e;
  e.name = cleanName(name, nameLen);
  e.start = uint32_t(start);
  e.size = le32(p + 10);
  e.directory = p[lay.flags] & kFlagDirectory;
  e.hidden = p[lay.flags] & kFlagHidden;
  std::copy(p + kRecordDate, p + kRecordDate + e.recorded.size(), e.recorded.begin());
  out = std::move(e);
  return len;
}

}  // namespace

DescriptorKind classifyDescriptor(std::span<const uint8_t> sector) {
  auto f = formatOf(sector);
  if (!f) return DescriptorKind::NotADescriptor;
  uint8_t type = sector[layoutOf(*f).type];
  if (type == 1) return DescriptorKind::Primary;
  if (type == 255) return DescriptorKind::Terminator;
  return DescriptorKind::Other;
}

std::optional<Volume> parsePrimaryDescriptor(std::span<const uint8_t> sector) {
  auto f = formatOf(sector);
  if (!f || classifyDescriptor(sector) != DescriptorKind::Primary) return std::nullopt;
  const Layout& lay = layoutOf(*f);
  Volume v;
  v.format = *f;
  v.sectors = le32(sector.data() + lay.volumeSize);
  v.blockSize = le16(sector.data() + lay.blockSize);
  if (v.blockSize != 512 && v.blockSize != 1024 && v.blockSize != 2048) return std::nullopt;
  const uint8_t* field = sector.data() + lay.label;
  std::string label = cleanName(field, size_t(std::find(field, field + 32, 0) - field));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  v.label = label;
  std::optional<DirEntry> root;
  const uint8_t* rec = sector.data() + lay.root;
  if (rec[0] < kRecordName || readRecord(rec, kRootRecordSize, lay, v.blockSize, root) == 0) return std::nullopt;
  // The root's own name is the one-byte 00h, which readRecord passes over as "."; read it here.
  uint64_t start = (uint64_t(le32(rec + 2)) + rec[1]) * v.blockSize;
  if (start > 0xFFFFFFFFu) return std::nullopt;
  v.root.name = "";
  v.root.start = uint32_t(start);
  v.root.size = le32(rec + 10);
  v.root.directory = true;
  return v;
}

std::vector<DirEntry> parseDirectory(std::span<const uint8_t> data, VolumeFormat format, uint32_t blockSize) {
  const Layout& lay = layoutOf(format);
  std::vector<DirEntry> entries;
  // Records end within their 2048-byte sector, whatever the logical block size: a smaller
  // block only places the data.
  for (size_t sector = 0; sector < data.size(); sector += kSectorSize) {
    size_t end = std::min<size_t>(data.size(), sector + kSectorSize);
    size_t pos = sector;
    while (pos < end) {
      std::optional<DirEntry> e;
      size_t len = readRecord(data.data() + pos, end - pos, lay, blockSize, e);
      if (len == 0) break;
      if (e) entries.push_back(std::move(*e));
      pos += len;
    }
  }
  return entries;
}

std::string formatName(VolumeFormat format) { return format == VolumeFormat::Iso9660 ? "ISO 9660" : "High Sierra"; }

}  // namespace pc::cdread
