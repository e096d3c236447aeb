/*
 * Turns paths and byte ranges on a CD volume into reads of 2048-byte sectors and remembers what
 * was read. lookup starts at the root entry taken from the drive record and walks down one path
 * part at a time, asking listing for each directory; listing pulls the records through the sector
 * buffer and converts them to DOS entries. read and listing share that one buffer, and heldDrive_,
 * heldFirst_ and held_ must describe its contents, so they are cleared before a driver call may
 * overwrite it. Driver failures come back as DOS error codes.
 */
#include "platform/programs/cddrive_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/programs/cddrive_layout.h"
#include "platform/programs/cdread_reader.h"

namespace pc::cddrive {

namespace {

using cdread::kSectorSize;

constexpr size_t kMaxCachedDirectories = 64;

bool validNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL, so a zero byte would pass without the second test.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// Only the code bits of the status count: error code 8 becomes 13h + 8 = 1Bh.
uint16_t deviceError(uint16_t status) { return uint16_t(doserr::kFirstDeviceError + (status & dosdev::kStatusCode)); }

// The order of a listing's names: their bytes compared as one block.
bool nameBefore(const std::array<char, 11>& a, const std::array<char, 11>& b) {
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

}  // namespace

// Splits at the first dot and pads both parts with blanks: "readme.txt" gives "README  TXT". A
// second dot, as in "A.B.C", is refused, and so are "." and "..", whose base is empty.
std::optional<std::array<char, 11>> dosName(std::string_view name) {
  std::array<char, 11> fcb;
  fcb.fill(' ');
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return std::nullopt;
  auto put = [](std::string_view part, char* out) {
    for (size_t i = 0; i < part.size(); ++i) {
      char c = part[i] >= 'a' && part[i] <= 'z' ? char(part[i] - 32) : part[i];
      if (!validNameChar(c)) return false;
      out[i] = c;
    }
    return true;
  };
  if (!put(base, fcb.data()) || !put(ext, fcb.data() + 8)) return std::nullopt;
  return fcb;
}

// The bytes are years since 1900, month, day, hour, minute and second. 95, 6, 15, 13, 45, 30 gives
// date 1ECFh (15 << 9 | 6 << 5 | 15) and time 6DAFh (13 << 11 | 45 << 5 | 15), as DOS counts
// seconds in twos.
void dosTimeStamp(const std::array<uint8_t, 6>& recorded, uint16_t& time, uint16_t& date) {
  int year = 1900 + recorded[0], month = recorded[1], day = recorded[2];
  if (year < 1980 || month < 1 || month > 12 || day < 1 || day > 31) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  // The year field has seven bits, so years after 2107 stay at 2107. The time parts are capped
  // too, or a bad value would spill into the neighbouring field.
  date = uint16_t((std::min(year - 1980, 127) << 9) | (month << 5) | day);
  time = uint16_t((std::min<int>(recorded[3], 23) << 11) | (std::min<int>(recorded[4], 59) << 5) |
                  (std::min<int>(recorded[5], 59) / 2));
}

Volumes::Volumes(Machine& m, uint16_t psp) : m_(m), psp_(psp), client_(m, psp, kBufferParagraphs, kBufferSectors) {}

// Takes the device and unit directly instead of from a drive record. They stay in client_
// afterwards, but readLong sets both again before each of its reads.
std::optional<cdread::Volume> Volumes::readVolume(FarPtr device, uint8_t unit) {
  client_.device = device;
  client_.unit = unit;
  heldDrive_ = -1;  // the descriptors go through the sector buffer
  held_ = 0;
  cdread::ReadFailure why;
  return cdread::readVolume(client_, why);
}

// Multiplies in 64 bits because blocks times block size can pass 4 GB. A partial sector at the end
// is dropped: 1001 blocks of 512 bytes make 250 sectors.
uint32_t Volumes::volumeSectors(int drive) const {
  FarPtr rec = driveRecord(psp_, drive);
  uint64_t bytes = uint64_t(m_.mem().rd(rec + kDriveSectors)) * m_.mem().rw(rec + kDriveBlockSize);
  return uint32_t(std::min<uint64_t>(bytes / kSectorSize, 0xFFFFFFFFu));
}

// No directory lists the root, so its position and size come from the drive record, with a blank
// name and the date 1980-01-01.
DosEntry Volumes::root(int drive) const {
  FarPtr rec = driveRecord(psp_, drive);
  DosEntry e;
  e.fcb.fill(' ');
  e.attributes = dosattr::kDirectory | dosattr::kReadOnly;
  e.start = m_.mem().rd(rec + kDriveRoot);
  e.size = m_.mem().rd(rec + kDriveRootSize);
  e.date = (1 << 5) | 1;
  return e;
}

// A null `to` sends the data to the client's own sector buffer, and the caller must then keep the
// held fields right. A short transfer counts as a read fault even when the driver reports no
// error.
Result<void, uint16_t> Volumes::readLong(int drive, uint32_t first, uint16_t count, FarPtr to) {
  FarPtr rec = driveRecord(psp_, drive);
  client_.device = m_.mem().rfar(rec + kDriveDevice);
  client_.unit = m_.mem().rb(rec + kDriveUnit);
  uint16_t got = count;
  uint16_t status = client_.readLong(first, got, to);
  if (status & dosdev::kStatusError) return failure(deviceError(status));
  if (got != count) return failure(deviceError(dosdev::kErrReadFault));
  return {};
}

// A miss loads a run of sectors starting at the one asked for, cut at the volume's end, so reading
// onward mostly hits. With heldFirst_ at 100, sector 103 is 6144 bytes into the buffer. The
// pointer holds until the next miss refills the buffer.
Result<FarPtr, uint16_t> Volumes::buffered(int drive, uint32_t sector) {
  if (drive == heldDrive_ && sector >= heldFirst_ && sector - heldFirst_ < held_)
    return client_.transfer() + uint16_t((sector - heldFirst_) * kSectorSize);
  uint32_t sectors = volumeSectors(drive);
  if (sector >= sectors) return failure(deviceError(dosdev::kErrSectorNotFound));
  uint16_t n = uint16_t(std::min<uint32_t>(kBufferSectors, sectors - sector));
  // Cleared before the read, so that a failed one leaves no claim on half-overwritten data.
  heldDrive_ = -1;
  held_ = 0;
  if (auto res = readLong(drive, sector, n, FarPtr()); !res) return failure(res.error());
  heldDrive_ = drive;
  heldFirst_ = sector;
  held_ = n;
  return client_.transfer();
}

// The whole range is checked before anything is copied, but a driver error midway leaves the
// earlier bytes in place. Offset 3000 with count 5000 copies 1096 bytes from sector 1, all of
// sector 2 and 1856 bytes of sector 3.
Result<void, uint16_t> Volumes::read(int drive, uint64_t offset, uint32_t count, FarPtr to) {
  Memory& mem = m_.mem();
  if (offset + count > uint64_t(volumeSectors(drive)) * kSectorSize)
    return failure(deviceError(dosdev::kErrSectorNotFound));
  while (count > 0) {
    // Moves the offset into the segment, 1234:5678h becoming 179B:0008h, so that a long transfer
    // does not wrap at 64 KB.
    to = FarPtr(uint16_t(to.seg + (to.off >> 4)), uint16_t(to.off & 15));  // room for 31 sectors
    uint32_t sector = uint32_t(offset / kSectorSize), within = uint32_t(offset % kSectorSize);
    bool held = drive == heldDrive_ && sector >= heldFirst_ && sector - heldFirst_ < held_;
    if (within == 0 && count >= kSectorSize && !held) {
      // Whole sectors go straight to the caller's buffer.
      uint16_t n = uint16_t(std::min<uint32_t>(count / kSectorSize, cdread::kMaxSectors));
      if (auto res = readLong(drive, sector, n, to); !res) return res;
      uint32_t bytes = uint32_t(n) * kSectorSize;
      offset += bytes;
      count -= bytes;
      to = to + uint16_t(bytes);
      continue;
    }
    auto at = buffered(drive, sector);
    if (!at) return failure(at.error());
    uint32_t n = std::min<uint32_t>(kSectorSize - within, count);
    mem.copy(to.linear(), (*at + uint16_t(within)).linear(), n);
    offset += n;
    count -= n;
    to = to + uint16_t(n);
  }
  return {};
}

// The returned pointer goes into the cache and is valid until a later call empties it, so callers
// should copy what they need before asking for another directory.
Result<const Listing*, uint16_t> Volumes::listing(int drive, const DosEntry& dir) {
  auto key = std::make_pair(drive, dir.start);
  if (auto it = directories_.find(key); it != directories_.end()) return &it->second;
  // Tested before the reserve, so a damaged size field cannot ask for a huge allocation.
  if (dir.size > cdread::kMaxDirectoryBytes) return failure(doserr::kGeneralFailure);
  std::vector<uint8_t> data;
  data.reserve(dir.size);
  Memory& mem = m_.mem();
  for (uint32_t done = 0; done < dir.size;) {
    uint64_t at = uint64_t(dir.start) + done;  // not cut to 32 bits: that would read another sector
    auto held = buffered(drive, uint32_t(at / kSectorSize));
    if (!held) return failure(held.error());
    uint32_t within = uint32_t(at % kSectorSize);
    uint32_t n = std::min(kSectorSize - within, dir.size - done);
    auto bytes = mem.span((*held + uint16_t(within)).linear(), n);
    data.insert(data.end(), bytes.begin(), bytes.end());
    done += n;
  }
  FarPtr rec = driveRecord(psp_, drive);
  auto format =
      mem.rb(rec + kDriveFormat) == kHighSierra ? cdread::VolumeFormat::HighSierra : cdread::VolumeFormat::Iso9660;
  Listing listing;
  constexpr size_t kRecordDate = 18, kMinRecord = 34;  // the "." record comes first
  // The first byte is the record's length. When it is too short to hold a date, the listing keeps
  // its default of 1980-01-01.
  if (data.size() >= kMinRecord && data[0] >= kMinRecord) {
    std::array<uint8_t, 6> recorded;
    std::copy_n(data.begin() + kRecordDate, recorded.size(), recorded.begin());
    dosTimeStamp(recorded, listing.time, listing.date);
  }
  std::vector<DosEntry> all;
  for (const cdread::DirEntry& e : cdread::parseDirectory(data, format, mem.rw(rec + kDriveBlockSize))) {
    auto fcb = dosName(e.name);
    if (!fcb) continue;
    DosEntry& d = all.emplace_back();
    d.fcb = *fcb;
    d.attributes =
        uint8_t(dosattr::kReadOnly | (e.directory ? dosattr::kDirectory : 0) | (e.hidden ? dosattr::kHidden : 0));
    dosTimeStamp(e.recorded, d.time, d.date);
    d.size = e.size;
    d.start = e.start;
  }
  // Of the records that share a DOS name the first is shown: sorted by name, stable.
  std::vector<uint32_t> order(all.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto byFcb = [&all](uint32_t a, uint32_t b) { return nameBefore(all[a].fcb, all[b].fcb); };
  std::stable_sort(order.begin(), order.end(), byFcb);
  std::vector<bool> shown(all.size(), true);
  // Equal names are neighbours after the sort, earliest record first, so each one that matches its
  // predecessor is hidden.
  for (size_t i = 1; i < order.size(); ++i)
    if (all[order[i]].fcb == all[order[i - 1]].fcb) shown[order[i]] = false;
  // Hiding records shifts the positions, so indexOf maps old to new. Records B, A, A sort as 1, 2,
  // 0; the second A is hidden, entries becomes B, A and byName becomes 1, 0.
  std::vector<uint32_t> indexOf(all.size());
  for (uint32_t i = 0; i < all.size(); ++i) {
    if (!shown[i]) continue;
    indexOf[i] = uint32_t(listing.entries.size());
    listing.entries.push_back(all[i]);
  }
  for (uint32_t i : order)
    if (shown[i]) listing.byName.push_back(indexOf[i]);
  if (directories_.size() >= kMaxCachedDirectories) directories_.clear();
  return &(directories_[key] = std::move(listing));
}

// A binary search through byName, which must have been sorted with the same nameBefore.
size_t Listing::find(const std::array<char, 11>& fcb) const {
  auto it = std::lower_bound(byName.begin(), byName.end(), fcb, [this](uint32_t i, const std::array<char, 11>& name) {
    return nameBefore(entries[i].fcb, name);
  });
  return it != byName.end() && entries[*it].fcb == fcb ? *it : npos;
}

// Empty parts are skipped, so a leading, doubled or trailing backslash changes nothing in the
// walk. If A is missing, "A\B.TXT" gives path not found; if just B.TXT is missing, file not found.
Result<DosEntry, uint16_t> Volumes::lookup(int drive, std::string_view path) {
  DosEntry cur = root(drive);
  while (!path.empty()) {
    size_t cut = path.find('\\');
    std::string_view part = path.substr(0, cut);
    bool last = cut == std::string_view::npos;
    path = last ? std::string_view() : path.substr(cut + 1);
    if (part.empty()) continue;
    uint16_t missing = last ? doserr::kFileNotFound : doserr::kPathNotFound;
    if (!cur.directory()) return failure(doserr::kPathNotFound);
    auto fcb = dosName(part);
    if (!fcb) return failure(missing);
    auto entries = listing(drive, cur);
    if (!entries) return failure(entries.error());
    size_t at = (*entries)->find(*fcb);
    if (at == Listing::npos) return failure(missing);
    // Copied out of the listing, because the next listing call may clear the cache.
    cur = (*entries)->entries[at];
  }
  return cur;
}

}  // namespace pc::cddrive
