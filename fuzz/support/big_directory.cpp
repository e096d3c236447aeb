/*
 * Turns a short description into an ISO 9660 image whose one large directory is computed record by
 * record. A record's kind and name depend only on its index and the style, so the sizing pass, the
 * writing pass and the expected DOS listing agree without a stored list. The directory is measured
 * first, because the data sector and the image's size follow from its length. Damage goes on last,
 * over finished records, and the expected listing takes no account of it.
 */
#include "fuzz/support/big_directory.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fuzz {

namespace {

constexpr size_t kSector = 2048;
constexpr uint32_t kMaxDirectoryBytes = 16u << 20;  // what the readers take
// Sectors: descriptor, terminator, the root (when the directory is not the root), the empty
// subdirectory, then the directory and one sector of data that every file shares.
constexpr uint32_t kRootSector = 18, kEmptySector = 19, kDirectorySector = 20;

enum class Kind { File, Repeat, Long, Directory };

// The remainders never collide: a repeat is 7 modulo 8, a long name 3 and a subdirectory 5, so the
// order of the tests does not matter. The record before a repeat is 6 modulo 8 and so always a
// plain file, whose name the repeat can copy.
Kind kindOf(const BigDirectory& d, uint32_t i) {
  if ((d.style & BigDirectory::kRepeats) && i % 16 == 15) return Kind::Repeat;
  if ((d.style & BigDirectory::kLongNames) && i % 8 == 3) return Kind::Long;
  if ((d.style & BigDirectory::kSubdirectories) && i % 32 == 5) return Kind::Directory;
  return Kind::File;
}

std::string hex6(char first, uint32_t i) {
  char b[16];
  std::snprintf(b, sizeof b, "%c%06X", first, unsigned(i));
  return b;
}

// The name recorded on the volume.
std::string recordName(const BigDirectory& d, uint32_t i) {
  switch (kindOf(d, i)) {
    case Kind::Repeat: {
      std::string name = hex6('f', i - 1) + ".dat;1";
      // Setting bit 20h lowers the letters and leaves digits, '.' and ';' alone, as they have it
      // already: record 15 becomes f00000e.dat;1.
      std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(c | 0x20); });
      return name;
    }
    case Kind::Long: {
      std::string base = hex6('L', i);
      // At least two X's follow the seven characters, so the base is longer than DOS's eight:
      // record 3 with length 9 is L000003XX.DAT;1.
      base.resize(std::max<size_t>(d.longName, base.size() + 2), 'X');
      return base + ".DAT;1";
    }
    case Kind::Directory: return hex6('D', i);
    case Kind::File: break;
  }
  return hex6('F', i) + ".DAT;1";
}

// 33 fixed bytes and the name, rounded up to an even length: 34 for a one-byte name, 46 for
// F000000.DAT;1.
size_t recordLength(size_t nameLength) { return (33 + nameLength + 1) & ~size_t(1); }

// Records do not cross sectors: the directory's sectors for these record lengths.
template <class Length>
uint32_t sectorsFor(uint32_t records, Length length) {
  // The two dot records take 68 bytes, so the first sector has room for 43 plain files of 46 bytes
  // and a later one for 44. generateImage must break sectors by this same rule, or its records
  // would run past the space counted here.
  uint64_t sectors = 1, used = 2 * recordLength(1);  // "." and ".."
  for (uint32_t i = 0; i < records; ++i) {
    size_t n = length(i);
    if (used + n > kSector) {
      ++sectors;
      used = 0;
    }
    used += n;
  }
  return uint32_t(sectors);
}

uint32_t directorySectors(const BigDirectory& d) {
  return sectorsFor(d.records, [&d](uint32_t i) { return recordLength(recordName(d, i).size()); });
}

// Little-endian in the first four bytes, then big-endian in the next four: 12345678h is stored as
// 78 56 34 12 12 34 56 78.
void both32(std::string& img, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    img[at + size_t(i)] = char(v >> (8 * i));
    img[at + 7 - size_t(i)] = char(v >> (8 * i));
  }
}

void both16(std::string& img, size_t at, uint16_t v) {
  img[at] = img[at + 3] = char(v);
  img[at + 1] = img[at + 2] = char(v >> 8);
}

// Bytes it does not set, the padding among them, stay zero only because the image starts zeroed.
// The caller makes sure that the record fits the sector, and moves on by the length returned.
size_t putRecord(std::string& img, size_t at, std::string_view name, uint32_t extent, uint32_t size, uint8_t flags) {
  size_t len = recordLength(name.size());
  img[at] = char(len);
  both32(img, at + 2, extent);
  both32(img, at + 10, size);
  const char recorded[] = {86, 5, 1, 12, 0, 0, 0};  // 1986-05-01 12:00:00
  std::copy(recorded, recorded + 7, img.begin() + long(at + 18));
  img[at + 25] = char(flags);
  both16(img, at + 28, 1);
  img[at + 32] = char(name.size());
  std::copy(name.begin(), name.end(), img.begin() + long(at + 33));
  return len;
}

// A directory's own records, "." and ".." (names 00h and 01h), at the start of its sector.
size_t putDots(std::string& img, uint32_t sector, uint32_t size, uint32_t parent, uint32_t parentSize) {
  size_t at = size_t(sector) * kSector;
  at += putRecord(img, at, std::string_view("\0", 1), sector, size, 0x02);
  at += putRecord(img, at, std::string_view("\1", 1), parent, parentSize, 0x02);
  return at;
}

}  // namespace

// Missing bytes read as zeros, so the magic alone describes a directory without records. The
// damage is a view into the input, which must outlive the result.
std::optional<BigDirectory> describedDirectory(std::string_view input) {
  if (input.substr(0, BigDirectory::kMagic.size()) != BigDirectory::kMagic) return std::nullopt;
  input.remove_prefix(BigDirectory::kMagic.size());
  auto byte = [&input]() -> uint8_t {
    if (input.empty()) return 0;
    uint8_t b = uint8_t(input[0]);
    input.remove_prefix(1);
    return b;
  };
  BigDirectory d;
  d.records = byte();
  d.records |= uint32_t(byte()) << 8;
  d.records |= uint32_t(byte()) << 16;
  // 250000 stays as it is, 250001 becomes 0.
  d.records %= BigDirectory::kMaxRecords + 1;
  d.style = byte();
  // At 200 the full name has 206 characters and its record 240 bytes, which still fits the
  // record's length byte.
  d.longName = uint8_t(std::clamp<int>(byte(), 9, 200));
  d.damage = input;
  return d;
}

std::string BigDirectory::dosPath(char drive) const {
  return std::string(1, drive) + ((style & kInRoot) ? ":\\" : ":\\BIG\\");
}

// Hidden records count too. With all the style bits, 32 records show 26: two are repeats and four
// have long names.
uint32_t BigDirectory::shown() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < records; ++i) {
    Kind k = kindOf(*this, i);
    n += k == Kind::File || k == Kind::Directory;
  }
  return n;
}

// Searches from the end and drops the ";1" of the recorded name; empty when nothing is shown. With
// 16 records and repeats on, record 15 is passed over and the answer is F00000E.DAT.
std::string BigDirectory::lastShown() const {
  for (uint32_t i = records; i-- > 0;) {
    Kind k = kindOf(*this, i);
    if (k == Kind::File) return hex6('F', i) + ".DAT";
    if (k == Kind::Directory) return hex6('D', i);
  }
  return "";
}

// Exactly 8192 sectors still fit.
bool BigDirectory::fitsReader() const { return uint64_t(directorySectors(*this)) * kSector <= kMaxDirectoryBytes; }

std::string generateImage(const BigDirectory& d) {
  const uint32_t sectors = directorySectors(d);
  const uint32_t data = kDirectorySector + sectors, total = data + 1;
  const uint32_t bytes = sectors * uint32_t(kSector);
  const bool inRoot = d.style & BigDirectory::kInRoot;
  // In the root style the large directory is itself the root, and sector 18 stays zeroed.
  const uint32_t root = inRoot ? kDirectorySector : kRootSector, rootSize = inRoot ? bytes : uint32_t(kSector);
  std::string img(size_t(total) * kSector, '\0');

  std::string pvd = "\1CD001\1";
  std::copy(pvd.begin(), pvd.end(), img.begin() + 16 * kSector);
  std::fill_n(img.begin() + 16 * kSector + 40, 32, ' ');
  std::copy_n("BIGDIR", 6, img.begin() + 16 * kSector + 40);
  both32(img, 16 * kSector + 80, total);
  both16(img, 16 * kSector + 120, 1);
  both16(img, 16 * kSector + 124, 1);
  both16(img, 16 * kSector + 128, uint16_t(kSector));
  putRecord(img, 16 * kSector + 156, std::string_view("\0", 1), root, rootSize, 0x02);
  std::string end = std::string(1, '\xff') + "CD001\1";
  std::copy(end.begin(), end.end(), img.begin() + 17 * kSector);

  if (!inRoot) {
    size_t at = putDots(img, kRootSector, uint32_t(kSector), kRootSector, uint32_t(kSector));
    putRecord(img, at, "BIG", kDirectorySector, bytes, 0x02);
  }
  // Every subdirectory record points to this one sector, so its ".." always leads to the large
  // directory.
  putDots(img, kEmptySector, uint32_t(kSector), kDirectorySector, bytes);

  size_t sector = kDirectorySector;
  // putDots returns an offset in the image; from here on, at counts within the current sector.
  size_t at = putDots(img, kDirectorySector, bytes, root, rootSize) - sector * kSector;
  for (uint32_t i = 0; i < d.records; ++i) {
    std::string name = recordName(d, i);
    if (at + recordLength(name.size()) > kSector) {
      ++sector;
      at = 0;
    }
    bool directory = kindOf(d, i) == Kind::Directory;
    // Subdirectories, at 5 modulo 32, are also 1 modulo 4, so kHidden hides all of them.
    uint8_t flags = uint8_t((directory ? 0x02 : 0) | ((d.style & BigDirectory::kHidden) && i % 4 == 1 ? 0x01 : 0));
    // Sizes run from 0 to 2048 and start again at record 2049, so no file reaches past the one
    // shared data sector.
    at += putRecord(img, sector * kSector + at, name, directory ? kEmptySector : data,
                    directory ? uint32_t(kSector) : i % (kSector + 1), flags);
  }
  for (size_t i = 0; i < kSector; ++i) img[size_t(data) * kSector + i] = char('0' + i % 64);

  // Damage beyond the directory's last sector is dropped, so the shared data sector stays intact.
  size_t laid = std::min<size_t>(d.damage.size(), bytes);
  std::copy_n(d.damage.begin(), laid, img.begin() + long(size_t(kDirectorySector) * kSector));
  return img;
}

}  // namespace fuzz
