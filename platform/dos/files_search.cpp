// INT 21h searches: 4Eh find first and 4Fh find next into the disk transfer area (1Ah, 2Fh).
//
// The first 21 bytes of the DTA hold the search: drive (1 = A:), the 11-byte template, the
// attribute mask, the index of the next entry (32 bits, its low word where DOS keeps the
// number of the entry), the number of the directory in the table of searched directories, and
// a check word. Everything needed to continue lives there, so a copied or moved DTA continues
// where it was; a DTA that was never filled by 4Eh gives 18. A host directory may hold more
// entries than a FAT directory's 65,536: the index is wide enough for any of them.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <span>

#include "platform/dos/files_state.h"
#include "platform/dos/fs_host.h"
#include "platform/dos/names.h"

namespace pc {

namespace {
using namespace doserr;

constexpr uint16_t kDtaDrive = 0x00;
constexpr uint16_t kDtaTemplate = 0x01;
constexpr uint16_t kDtaMask = 0x0C;
constexpr uint16_t kDtaIndex = 0x0D;
constexpr uint16_t kDtaDirectory = 0x11;
constexpr uint16_t kDtaCheck = 0x13;
constexpr uint32_t kCheckMagic = 0x4F524456;

// Virtual entry numbers: the label, ".", "..", then the directory's entries; kSearchDone when
// nothing can follow.
constexpr uint32_t kLabelIndex = 0;
constexpr uint32_t kFirstEntryIndex = 3;
constexpr uint32_t kSearchDone = 0xFFFFFFFF;

struct Search {
  char drive = 0;
  std::array<char, 11> tmpl{};
  uint8_t mask = 0;
  uint32_t next = 0;
  uint16_t directory = 0;
};

struct Found {
  std::string name;
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
};

constexpr uint16_t kSearchSize = kDtaCheck + 2;
static_assert(kSearchSize == dta::kSearchSize);
using SearchBytes = std::array<uint8_t, kSearchSize>;

uint16_t checkOf(const SearchBytes& b) {
  uint32_t h = kCheckMagic;
  for (uint16_t i = 0; i < kDtaCheck; ++i) h = (h ^ b[i]) * 16777619u;
  return uint16_t(h ^ (h >> 16));
}

// The search record is moved in one piece unless it wraps at its segment's end.
void writeRecord(Memory& mem, FarPtr at, std::span<const uint8_t> bytes) {
  if (at.off <= 0xFFFF - bytes.size()) return mem.write(at.linear(), bytes);
  for (uint16_t i = 0; i < bytes.size(); ++i) mem.wb(at + i, bytes[i]);
}

void readRecord(const Memory& mem, FarPtr at, std::span<uint8_t> bytes) {
  if (at.off <= 0xFFFF - bytes.size()) return mem.read(at.linear(), bytes);
  for (uint16_t i = 0; i < bytes.size(); ++i) bytes[i] = mem.rb(at + i);
}

void storeSearch(Memory& mem, FarPtr dta, const Search& q) {
  SearchBytes b;
  b[kDtaDrive] = uint8_t(q.drive - 'A' + 1);
  std::copy(q.tmpl.begin(), q.tmpl.end(), b.begin() + kDtaTemplate);
  b[kDtaMask] = q.mask;
  for (uint16_t i = 0; i < 4; ++i) b[kDtaIndex + i] = uint8_t(q.next >> (8 * i));
  b[kDtaDirectory] = uint8_t(q.directory);
  b[kDtaDirectory + 1] = uint8_t(q.directory >> 8);
  uint16_t check = checkOf(b);
  b[kDtaCheck] = uint8_t(check);
  b[kDtaCheck + 1] = uint8_t(check >> 8);
  writeRecord(mem, dta, b);
}

std::optional<Search> loadSearch(const Memory& mem, FarPtr dta) {
  SearchBytes b;
  readRecord(mem, dta, b);
  if (uint16_t(b[kDtaCheck] | b[kDtaCheck + 1] << 8) != checkOf(b)) return std::nullopt;
  Search q;
  uint8_t d = b[kDtaDrive];
  if (d < 1 || d > 26) return std::nullopt;
  q.drive = char('A' + d - 1);
  for (uint16_t i = 0; i < 11; ++i) q.tmpl[i] = char(b[kDtaTemplate + i]);
  q.mask = b[kDtaMask];
  for (uint16_t i = 0; i < 4; ++i) q.next |= uint32_t(b[kDtaIndex + i]) << (8 * i);
  q.directory = uint16_t(b[kDtaDirectory] | b[kDtaDirectory + 1] << 8);
  return q;
}

void storeFound(Memory& mem, FarPtr dta, const Found& f) {
  // Attribute, time, date, size and the name with zeros after it, as one piece.
  std::array<uint8_t, dta::kName + 13 - dta::kAttribute> b{};
  auto at = [&](uint16_t field) { return b.begin() + (field - dta::kAttribute); };
  *at(dta::kAttribute) = f.attributes;
  auto put = [&](uint16_t field, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at(field)[i] = uint8_t(v >> (8 * i));
  };
  put(dta::kTime, f.time, 2);
  put(dta::kDate, f.date, 2);
  put(dta::kSize, f.size, 4);
  std::copy_n(f.name.begin(), std::min<size_t>(f.name.size(), 12), at(dta::kName));
  writeRecord(mem, dta + dta::kAttribute, b);
}

// The drive's label: its host directory's name in upper case, cut to 11 characters, shown
// as a file name ("MYVOLUME.LAB").
std::optional<std::string> labelOf(const DosFiles::State& s, char drive) {
  auto it = s.roots.find(drive);
  if (it == s.roots.end()) return std::nullopt;
  std::string raw = dosnames::upper(it->second.filename().string());
  std::string label;
  for (char c : raw)
    if (label.size() < 11) label += dosnames::validNameChar(c) ? c : '_';
  if (label.empty()) return std::nullopt;
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
}

bool attributesWanted(uint8_t attributes, uint8_t mask) {
  uint8_t special = attributes & (dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory);
  return (special & ~mask) == 0;
}

fshost::Info directoryInfo(const fshost::HostDir* dir) {
  struct stat st;
  if (!dir || ::fstat(dir->fd.get(), &st) != 0) return {};
  return fshost::infoFrom(st, std::nullopt);
}

// The first entry from q.next on that matches; q.next moves past it.
std::optional<Found> nextMatch(DosFiles::State& s, Search& q, const DosFiles::State::Walk& walk) {
  bool labelOnly = q.mask == dosattr::kLabel;
  if (q.next == kLabelIndex) {
    q.next = 1;
    if (walk.root && (q.mask & dosattr::kLabel)) {
      if (auto label = labelOf(s, q.drive); label && dosnames::matchesTemplate(q.tmpl, dosnames::toFcb(*label))) {
        auto info = directoryInfo(walk.dir.get());
        return Found{*label, dosattr::kLabel, info.time, info.date, 0};
      }
    }
  }
  if (labelOnly) return std::nullopt;
  while (q.next < kFirstEntryIndex) {
    uint32_t i = q.next++;
    if (walk.root || !(q.mask & dosattr::kDirectory)) continue;
    std::string name = i == 1 ? "." : "..";
    std::array<char, 11> fcb;
    fcb.fill(' ');
    fcb[0] = '.';
    if (i == 2) fcb[1] = '.';
    if (!dosnames::matchesTemplate(q.tmpl, fcb)) continue;
    auto info = directoryInfo(i == 1 ? walk.dir.get() : walk.parent.get());
    return Found{name, dosattr::kDirectory, info.time, info.date, 0};
  }
  if (walk.onProgramDrive) {
    auto names = programFileNames(s);
    while (size_t(q.next - kFirstEntryIndex) < names.size()) {
      const std::string& name = names[q.next++ - kFirstEntryIndex];
      if (!dosnames::matchesTemplate(q.tmpl, dosnames::toFcb(name))) continue;
      return Found{name, dosattr::kReadOnly | dosattr::kArchive, kProgramFileTime, kProgramFileDate,
                   uint32_t(programFileContent(s, name)->size())};
    }
    return std::nullopt;
  }
  const fshost::Listing& listing = *walk.listing;
  const auto& entries = listing.visible;
  size_t end = entries.size();
  bool exact = std::find(q.tmpl.begin(), q.tmpl.end(), '?') == q.tmpl.end();
  bool first = q.next == kFirstEntryIndex;
  if (first && !exact) s.tree.prefetch(*walk.dir, listing);  // the walk will want them all
  std::string wanted;                                        // with no wildcard, the only name that can match
  size_t shown = fshost::Listing::npos;
  if (exact) {
    // Go straight to that entry.
    wanted = dosnames::fromFcb(q.tmpl);
    shown = listing.find(wanted);
    size_t at = shown == fshost::Listing::npos ? end : shown;
    if (size_t(q.next - kFirstEntryIndex) <= at && at < end) {
      q.next = uint32_t(std::min<size_t>(kFirstEntryIndex + at, kSearchDone));
      end = at + 1;
    } else {
      end = 0;
    }
  }
  while (size_t(q.next - kFirstEntryIndex) < end && q.next < kSearchDone) {
    size_t index = size_t(q.next++ - kFirstEntryIndex);
    const fshost::Entry& e = entries[index];
    if (!dosnames::matchesTemplate(q.tmpl, e.fcb)) continue;
    auto info = s.tree.info(q.drive, *walk.dir, listing, index);  // nothing for a link leading outside
    if (!info.exists || !attributesWanted(info.attributes, q.mask)) continue;
    return Found{e.name, info.attributes, info.time, info.date, info.size};
  }
  if (exact && first) noteNotShown(s, q.drive, *walk.dir, listing, wanted, shown);
  return std::nullopt;
}

// The walk over a directory of a mapped drive, from the listing held now.
DosFiles::State::Walk walkOver(DosFiles::State& s, uint16_t directory, char drive, bool root,
                               std::shared_ptr<fshost::HostDir> dir, std::shared_ptr<fshost::HostDir> parent) {
  DosFiles::State::Walk w;
  w.directory = directory;
  w.drive = drive;
  w.root = root;
  w.generation = s.contentGeneration;
  w.listing = s.tree.listing(*dir);
  w.dir = std::move(dir);
  w.parent = std::move(parent);
  return w;
}

// The walk over the directory a search names, from the listing held now.
std::optional<DosFiles::State::Walk> walkOf(DosFiles::State& s, uint16_t directory, const Place& p) {
  if (p.onProgramDrive) {
    DosFiles::State::Walk w;
    w.directory = directory;
    w.drive = p.drive;
    w.root = p.dosPath.size() <= 3;
    w.onProgramDrive = true;
    w.generation = s.contentGeneration;
    return w;
  }
  auto dir = openDirectory(s, p);
  if (!dir) return std::nullopt;
  return walkOver(s, directory, p.drive, p.dosPath.size() <= 3, std::move(dir), p.parent);
}

uint16_t directoryNumber(DosFiles::State& s, const std::string& dosDir) {
  auto it = std::find(s.searchDirs.begin(), s.searchDirs.end(), dosDir);
  if (it != s.searchDirs.end()) return uint16_t(it - s.searchDirs.begin());
  if (s.searchDirs.size() >= 0xFFFF) s.searchDirs.clear();  // old searches then end with 18
  s.searchDirs.push_back(dosDir);
  return uint16_t(s.searchDirs.size() - 1);
}

// The directory part of an absolute search path with a drive ("C:\\DIR\\"), as the key of the
// directories resolved before ("C:\\DIR"); empty for any other.
std::string_view knownKeyOf(std::string_view dirPart) {
  if (dirPart.size() < 3 || dirPart[1] != ':' || (dirPart[2] != '\\' && dirPart[2] != '/')) return {};
  return dirPart.substr(0, dirPart.size() - 1);
}

// A search in a directory resolved before: its walk, with no path resolved again.
std::optional<DosFiles::State::Walk> knownWalk(DosFiles::State& s, std::string_view key) {
  if (key.empty()) return std::nullopt;
  DosFiles::State::KnownDirectory* known = knownDirectory(s, key);
  if (!known) return std::nullopt;
  auto dir = known->dir.lock();
  auto parent = known->parent.lock();
  bool root = known->dosPath.size() <= 3;
  if (!dir || (!root && !parent)) return std::nullopt;
  uint16_t& number = known->searchNumber;
  if (number >= s.searchDirs.size() || s.searchDirs[number] != known->dosPath)
    number = directoryNumber(s, known->dosPath);
  return walkOver(s, number, known->dosPath[0], root, std::move(dir), std::move(parent));
}

// The device a search pattern without wildcards names, found as the device itself.
std::optional<Found> deviceFound(DosFiles::State& s, std::string_view pattern) {
  if (pattern.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  auto dev = deviceNamed(s, pattern);
  if (!dev) return std::nullopt;
  std::string name;
  for (uint16_t i = 0; i < 8; ++i) name += char(s.m.mem().rb(*dev + uint16_t(dosdev::kHdrName + i)));
  name.erase(name.find_last_not_of(' ') + 1);
  return Found{name, dosattr::kDevice, 0, 0, 0};
}

void findFirst(DosFiles::State& s, Regs& r) {
  PathBuffer path;
  std::string_view whole = dosPathAt(s.m, r.ds, r.dx, path);
  if (whole.size() > kMaxPath) return failWith(r, kPathNotFound);
  size_t at = dosnames::lastPartAt(whole, true);
  std::string_view dirPart = whole.substr(0, at);
  std::string_view pattern = whole.substr(at);
  if (pattern.empty()) return failWith(r, kFileNotFound);

  Search q;
  q.mask = uint8_t(r.cx);
  q.next = 0;
  std::string_view key = knownKeyOf(dirPart);
  std::optional<DosFiles::State::Walk> known = knownWalk(s, key);
  std::optional<Place> res;
  if (known) {
    q.drive = known->drive;
    q.directory = known->directory;
  } else {
    // The directory: "C:" and "" mean the current one, "C:\\" and "\\" the root.
    std::string dir(dirPart);
    if (dir.empty())
      dir = ".";
    else if (dir.back() == ':')
      dir += ".";
    else if (dir.size() > 1 && !(dir.size() == 3 && dir[1] == ':'))
      dir.pop_back();
    auto resolved = resolvePath(s, dir);
    if (!resolved || !resolved->exists || !resolved->isDirectory) return failWith(r, kPathNotFound);
    res = std::move(*resolved);
    q.drive = res->drive;
    q.directory = directoryNumber(s, res->dosPath);
  }
  auto tmpl = dosnames::toTemplate(pattern);
  if (!tmpl) return failWith(r, kFileNotFound);
  q.tmpl = *tmpl;

  FarPtr dta = dtaOf(s.m);
  std::optional<Found> found = deviceFound(s, pattern);
  if (found) {
    q.next = kSearchDone;  // a device name is found in every directory, as the device itself; nothing follows it
  } else {
    // The walk goes on over the listing taken here, as long as nothing changes files.
    if (known) {
      s.walk = std::move(known);
    } else {
      s.walk = walkOf(s, q.directory, *res);
      if (!s.walk) return failWith(r, kPathNotFound);
      // Its directory is remembered, as a lookup's directory is (within DOS's limit for one).
      if (!key.empty() && !s.walk->onProgramDrive && res->dosPath.size() <= kMaxDirectory)
        rememberDirectory(s, key, s.walk->dir, s.walk->parent, res->dosPath);
    }
    auto walk = *s.walk;  // nextMatch may call DOS again (a device) and replace it
    found = nextMatch(s, q, walk);
  }
  storeSearch(s.m.mem(), dta, q);
  if (!found) return failWith(r, kFileNotFound);
  storeFound(s.m.mem(), dta, *found);
}

void findNext(DosFiles::State& s, Regs& r) {
  s.tree.refresh(s.dos.callSerial());  // what the host changed since shows in what is found
  FarPtr dta = dtaOf(s.m);
  auto q = loadSearch(s.m.mem(), dta);
  if (!q || q->directory >= s.searchDirs.size()) return failWith(r, kNoMoreFiles);
  if (!s.walk || s.walk->directory != q->directory || s.walk->generation != s.contentGeneration) {
    auto res = resolvePath(s, s.searchDirs[q->directory]);
    if (!res || !res->exists || !res->isDirectory || res->drive != q->drive) return failWith(r, kNoMoreFiles);
    s.walk = walkOf(s, q->directory, *res);
    if (!s.walk) return failWith(r, kNoMoreFiles);
  }
  auto walk = *s.walk;  // nextMatch may call DOS again (a device) and replace it
  auto found = nextMatch(s, *q, walk);
  storeSearch(s.m.mem(), dta, *q);
  if (!found) return failWith(r, kNoMoreFiles);
  storeFound(s.m.mem(), dta, *found);
}
}  // namespace

void registerSearchFunctions(DosFiles::State& s) {
  Dos& dos = s.dos;
  dos.setFunction(0x1A, [&s](Regs& r) { setDtaOf(s.m, FarPtr(r.ds, r.dx)); });
  dos.setFunction(0x2F, [&s](Regs& r) {
    FarPtr p = dtaOf(s.m);
    r.es = p.seg;
    r.bx = p.off;
  });
  dos.setFunction(0x4E, [&s](Regs& r) { findFirst(s, r); });
  dos.setFunction(0x4F, [&s](Regs& r) { findNext(s, r); });
}

}  // namespace pc
