/*
 * Answers INT 2Fh for the resident CDDRIVE. handle() works out whether a call concerns one of our
 * drives; if so serve() carries it out, otherwise the CD-ROM functions get their turn, and what is
 * left goes to the previous handler. Names, the DTA and search results pass through DOS's
 * swappable data area, open files live in DOS's SFT entries, and drives are described by the
 * records that the installer wrote behind the PSP. A search keeps its position in the caller's
 * search data block, so several can be under way at once.
 */
#include "platform/programs/cddrive_resident.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos_interface.h"
#include "platform/programs/cddrive_layout.h"
#include "platform/programs/cdread_reader.h"

namespace pc::cddrive {

namespace {

using namespace doserr;

// DOS's convention for errors: carry set and the code in AX. handle() clears carry before it calls
// serve(), so functions that succeed need not touch it.
void fail(Regs& r, uint16_t code) {
  r.setCf(true);
  r.ax = code;
}

bool matches(const std::array<char, 11>& tmpl, const std::array<char, 11>& fcb) {
  for (size_t i = 0; i < 11; ++i)
    if (tmpl[i] != '?' && tmpl[i] != fcb[i]) return false;
  return true;
}

// Hidden, system and directory entries only when the mask asks for them; a mask of the volume
// label alone finds the label only.
bool wanted(uint8_t attributes, uint8_t mask) {
  if (mask == dosattr::kLabel) return attributes & dosattr::kLabel;
  // Read-only and archive bits are left out, so they do not hide an entry. A hidden directory
  // needs both bits in the mask: with the directory bit alone, the hidden bit remains and the
  // entry is refused.
  uint8_t special = attributes & (dosattr::kHidden | dosattr::kSystem | dosattr::kDirectory | dosattr::kLabel);
  return (special & ~mask) == 0;
}

// Search entry numbers: the label, ".", "..", then the directory's entries.
constexpr uint32_t kLabelSlot = 0;
// Entry n of the listing has search number 3 + n.
constexpr uint32_t kFirstEntry = 3;

// Where a search is (SearchPlace), in the 8 bytes of the search data block behind the mask
// that are the redirector's: the next entry number in 24 bits (its low word where DOS keeps
// the number of the entry, the high byte after it), the directory's start in 512-byte units in
// 24 bits (an extent of logical blocks of 512 bytes or more, within 4 GiB) and its size in
// sectors. A directory holds at most kMaxDirectoryBytes, so records of 34 bytes at least,
// which all fits.
constexpr uint16_t kPlaceNextHigh = sdb::kOwn;
constexpr uint16_t kPlaceStart = sdb::kOwn + 1;
constexpr uint16_t kPlaceSectors = sdb::kOwn + 4;
// A start below 4 GiB is at most 7FFFFFh of these units, which fits the 24 bits.
constexpr uint32_t kStartUnit = 512;
static_assert(sdb::kEntry + 2 == sdb::kOwn && kPlaceSectors + 2 == sdb::kOwn + 6);
static_assert(kFirstEntry + cdread::kMaxDirectoryBytes / 34 < (1u << 24));
static_assert(cdread::kMaxDirectoryBytes / cdread::kSectorSize <= 0xFFFF);

// Low word first, then the high byte: the bytes 34h 12h 05h are 051234h.
uint32_t read24(const Memory& mem, FarPtr at) { return mem.rw(at) | uint32_t(mem.rb(at + 2)) << 16; }
void write24(Memory& mem, FarPtr at, uint32_t v) {
  mem.ww(at, uint16_t(v));
  mem.wb(at + 2, uint8_t(v >> 16));
}

SearchPlace loadPlace(const Memory& mem, FarPtr block) {
  SearchPlace p;
  p.next = mem.rw(block + sdb::kEntry) | uint32_t(mem.rb(block + kPlaceNextHigh)) << 16;
  p.start = read24(mem, block + kPlaceStart) * kStartUnit;
  p.sectors = mem.rw(block + kPlaceSectors);
  return p;
}

// The start must be a multiple of kStartUnit, which findFirst() checks; the division would
// otherwise drop the rest and the next call would look for the directory in the wrong place.
void storePlace(Memory& mem, FarPtr block, const SearchPlace& p) {
  mem.ww(block + sdb::kEntry, uint16_t(p.next));
  mem.wb(block + kPlaceNextHigh, uint8_t(p.next >> 16));
  write24(mem, block + kPlaceStart, p.start / kStartUnit);
  mem.ww(block + kPlaceSectors, p.sectors);
}

}  // namespace

FarPtr Redirector::sda(uint16_t off) const { return m_.mem().rfar(FarPtr(psp_, kSdaPointer)) + off; }

int Redirector::driveCount() const { return m_.mem().rb(FarPtr(psp_, kDriveCount)); }

// Gives the index of the drive's record, not the number of the letter: with drives D: and E:, 'E'
// gives 1. -1 means the drive is not ours.
int Redirector::driveOf(char letter) const {
  for (int i = 0; i < driveCount(); ++i)
    if (m_.mem().rb(driveRecord(psp_, i) + kDriveLetter) == uint8_t(letter - 'A')) return i;
  return -1;
}

// Drops the drive, colon and backslash: "D:\GAMES\A.EXE" becomes "GAMES\A.EXE", and "D:\" becomes
// empty, which stands for the root. The result points into `storage`, so the caller must keep that
// string alive and unchanged while using it.
std::string_view Redirector::pathOf(std::string& storage, uint16_t field) const {
  storage = m_.mem().readz(sda(field), sda::kPathSize);
  return storage.size() >= 3 ? std::string_view(storage).substr(3) : std::string_view();
}

// Where a call names its drive depends on the function: in the SFT entry, the CDS entry, the
// search data block or the file name. -1 sends the call on to the previous handler.
int Redirector::driveOfCall(const Regs& r) const {
  Memory& mem = m_.mem();
  switch (r.al) {
    case redir::kClose:
    case redir::kCommit:
    case redir::kRead:
    case redir::kWrite:
    case redir::kSeekFromEnd: {
      // Its own files carry the drive record in the SFT entry.
      FarPtr owner = mem.rfar(FarPtr(r.es, r.di) + sft::kDevice);
      // open() stored the address of the record there, so an equal pointer proves that the file is
      // ours.
      for (int i = 0; i < driveCount(); ++i)
        if (owner == driveRecord(psp_, i)) return i;
      return -1;
    }
    case redir::kDiskInfo: return driveOf(char(mem.rb(FarPtr(r.es, r.di) + cds::kPath)));
    case redir::kFindNext: {
      // The low five bits count from 0 for A:, so 3 is D:. Without the remote bit the search
      // belongs to a local drive.
      uint8_t mark = mem.rb(mem.rfar(sda(sda::kDta)) + sdb::kDrive);
      return mark & sdb::kRemoteSearch ? driveOf(char('A' + (mark & 0x1F))) : -1;
    }
    default: {
      FarPtr name = sda(sda::kFileName1);
      // A name without a drive letter in front, such as a network path starting with two
      // backslashes, is not for us.
      if (mem.rb(name + 1) != ':') return -1;
      char letter = char(mem.rb(name));
      return driveOf(letter >= 'a' && letter <= 'z' ? char(letter - 32) : letter);
    }
  }
}

void Redirector::chain(Regs& r) {
  FarPtr previous = m_.mem().rfar(FarPtr(psp_, kPreviousHandler));
  if (!previous.isNull()) m_.callInterrupt(previous, r);
}

void Redirector::handle(Regs& r) {
  if (r.ah == redir::kFunction) {
    if (r.al == redir::kInstallCheck) {
      r.al = 0xFF;
      return;
    }
    if (int drive = driveOfCall(r); drive >= 0) {
      // A driver may call DOS while it handles our request. A nested call would use the same
      // request header and sector buffer, so it is refused.
      if (busy_) return fail(r, kNotReady);  // the driver called DOS for a drive of ours
      busy_ = true;
      // The destructor clears the flag on whichever way serve() is left.
      struct Leave {
        bool& b;
        ~Leave() { b = false; }
      } leave{busy_};
      r.setCf(false);
      return serve(r, drive);
    }
  } else if (r.ah == cdrom::kFunction && serveCdrom(r)) {
    return;
  }
  chain(r);
}

// Tells whether the driver's header is still in DOS's device chain. A driver can be taken out of
// memory after installation, and calling through the stored pointer would then run whatever lies
// there now. The hop limit ends the walk on a circular chain.
bool Redirector::deviceLinked(int drive) const {
  Memory& mem = m_.mem();
  FarPtr device = mem.rfar(driveRecord(psp_, drive) + kDriveDevice);
  FarPtr p = mem.rfar(FarPtr(psp_, kNulDevice));
  for (int hops = 0; hops < 1024 && p.off != 0xFFFF; ++hops) {
    if (p == device) return true;
    p = mem.rfar(p + dosdev::kHdrNext);
  }
  return false;
}

void Redirector::serve(Regs& r, int drive) {
  // Tested before any function is chosen, so even a close or commit fails with "not ready" when
  // the driver is gone.
  if (m_.mem().rb(driveRecord(psp_, drive) + kDriveFormat) == kNoVolume || !deviceLinked(drive))
    return fail(r, kNotReady);
  switch (r.al) {
    case redir::kChangeDirectory: return changeDirectory(r, drive);
    case redir::kClose: {
      FarPtr refs = FarPtr(r.es, r.di) + sft::kRefs;
      // A count already at zero stays there instead of wrapping round to FFFFh.
      if (uint16_t n = m_.mem().rw(refs)) m_.mem().ww(refs, uint16_t(n - 1));
      return;
    }
    // Nothing is ever written, so there is nothing to flush.
    case redir::kCommit: return;
    case redir::kRead: return read(r, drive);
    case redir::kDiskInfo: return diskInfo(r, drive);
    case redir::kGetAttributes: return attributes(r, drive);
    case redir::kOpen: return open(r, drive, uint8_t(r.cx));
    case redir::kExtendedOpen: return extendedOpen(r, drive);
    case redir::kFindFirst: return findFirst(r, drive);
    case redir::kFindNext: return findNext(r, drive);
    case redir::kSeekFromEnd: return seekFromEnd(r);
    // A CD-ROM is read-only.
    case redir::kRemoveDirectory:
    case redir::kMakeDirectory:
    case redir::kWrite:
    case redir::kSetAttributes:
    case redir::kRename:
    case redir::kDelete:
    case redir::kCreate: return fail(r, kAccessDenied);
    default: return fail(r, kInvalidFunction);
  }
}

void Redirector::changeDirectory(Regs& r, int drive) {
  std::string name;
  auto e = volumes_.lookup(drive, pathOf(name, sda::kFileName1));
  // The whole name is a directory here, so a missing last part is reported as a missing path too.
  if (!e) return fail(r, e.error() == kFileNotFound ? kPathNotFound : e.error());
  if (!e->directory()) fail(r, kPathNotFound);
}

void Redirector::attributes(Regs& r, int drive) {
  std::string name;
  auto e = volumes_.lookup(drive, pathOf(name, sda::kFileName1));
  if (!e) return fail(r, e.error());
  r.ax = e->attributes;
  // The size goes out in two halves: 12345h gives BX = 1 and DI = 2345h.
  r.bx = uint16_t(e->size >> 16);
  r.di = uint16_t(e->size);
  r.cx = e->time;
  r.dx = e->date;
}

void Redirector::open(Regs& r, int drive, uint8_t mode) {
  // The low three bits are the access mode, 0 for reading; the sharing bits above them are
  // ignored.
  if ((mode & 7) != 0) return fail(r, kAccessDenied);
  std::string name;
  auto e = volumes_.lookup(drive, pathOf(name, sda::kFileName1));
  if (!e) return fail(r, e.error());
  if (e->directory()) return fail(r, kAccessDenied);
  Memory& mem = m_.mem();
  FarPtr sftEntry(r.es, r.di);
  mem.wb(sftEntry + sft::kAttribute, e->attributes);
  uint8_t letter = mem.rb(driveRecord(psp_, drive) + kDriveLetter);
  mem.ww(sftEntry + sft::kInfo, uint16_t(dosinfo::kRemote | dosinfo::kNotWritten | letter));
  // driveOfCall() recognizes our files by this pointer in later reads, seeks and closes.
  mem.wfar(sftEntry + sft::kDevice, driveRecord(psp_, drive));
  mem.ww(sftEntry + sft::kTime, e->time);
  mem.ww(sftEntry + sft::kDate, e->date);
  mem.wd(sftEntry + sft::kSize, e->size);
  mem.wd(sftEntry + sft::kPosition, 0);
  // Holds a byte offset on the volume here, not a sector number; read() adds the file position to
  // it.
  mem.wd(sftEntry + sft::kDirectorySector, e->start);  // where its data begins
  for (uint16_t i = 0; i < 11; ++i) mem.wb(sftEntry + uint16_t(sft::kName + i), uint8_t(e->fcb[i]));
}

// DOS's extended open: DL's low nibble says what to do with a file that exists (0 fail, 1 open,
// 2 replace), its high nibble with one that does not (0 fail, 1 create).
void Redirector::extendedOpen(Regs& r, int drive) {
  uint8_t action = m_.mem().rb(sda(sda::kExtOpenAction));
  uint8_t mode = m_.mem().rb(sda(sda::kExtOpenMode));
  std::string name;
  auto e = volumes_.lookup(drive, pathOf(name, sda::kFileName1));
  if (!e) {
    if (e.error() != kFileNotFound) return fail(r, e.error());
    // Creating the missing file would mean writing, hence "access denied". Action 11h therefore
    // opens a file that exists and gets this error for one that does not.
    return fail(r, (action & 0xF0) == 0x10 ? kAccessDenied : kFileNotFound);
  }
  if ((action & 0x0F) == 0) return fail(r, kFileExists);
  if ((action & 0x0F) != 1) return fail(r, kAccessDenied);
  open(r, drive, mode);
  if (!r.cf()) r.cx = 1;  // opened
}

void Redirector::read(Regs& r, int drive) {
  Memory& mem = m_.mem();
  FarPtr sftEntry(r.es, r.di);
  uint32_t size = mem.rd(sftEntry + sft::kSize), pos = mem.rd(sftEntry + sft::kPosition);
  // The position can lie past the end after a seek, and the test keeps size - pos from wrapping.
  // For size 1000, position 900 and a request for 512, n is 100; at the end it is 0, which is not
  // an error.
  uint32_t n = pos >= size ? 0 : std::min<uint32_t>(r.cx, size - pos);
  if (n > 0) {
    uint64_t at = uint64_t(mem.rd(sftEntry + sft::kDirectorySector)) + pos;  // a file may end past 4 GiB
    auto res = volumes_.read(drive, at, n, mem.rfar(sda(sda::kDta)));
    if (!res) return fail(r, res.error());
  }
  // Reached only after a successful read, so a failed one leaves the position for another try.
  mem.wd(sftEntry + sft::kPosition, pos + n);
  r.cx = uint16_t(n);
}

void Redirector::seekFromEnd(Regs& r) {
  FarPtr sftEntry(r.es, r.di);
  // CX:DX is a signed distance, and adding it modulo 2^32 handles negative ones: size 1000 with
  // FFFF:FFF6h (-10) gives 990. The sum is taken before DX is overwritten with its high half.
  uint32_t pos = m_.mem().rd(sftEntry + sft::kSize) + ((uint32_t(r.cx) << 16) | r.dx);
  m_.mem().wd(sftEntry + sft::kPosition, pos);
  r.ax = uint16_t(pos);
  r.dx = uint16_t(pos >> 16);
}

void Redirector::diskInfo(Regs& r, int drive) {
  FarPtr rec = driveRecord(psp_, drive);
  uint64_t bytes = uint64_t(m_.mem().rd(rec + kDriveSectors)) * m_.mem().rw(rec + kDriveBlockSize);
  r.al = 1;     // sectors per cluster
  r.ah = 0xF8;  // media byte
  // Blocks are converted to sectors by way of bytes, in 64 bits so that the product cannot
  // overflow. BX has 16 bits, so a volume of 300000 sectors is reported as 65535.
  r.bx = uint16_t(std::min<uint64_t>(bytes / cdread::kSectorSize, 0xFFFF));
  r.cx = uint16_t(cdread::kSectorSize);
  r.dx = 0;  // nothing free
}

void Redirector::findFirst(Regs& r, int drive) {
  std::string name;
  std::string_view path = pathOf(name, sda::kFileName1);
  // The part before the last backslash is the directory: "GAMES\*.EXE" looks up "GAMES", and a
  // name without a backslash searches the root. The pattern itself is read from the search data
  // block in search().
  size_t cut = path.rfind('\\');
  auto dir = volumes_.lookup(drive, cut == std::string_view::npos ? std::string_view() : path.substr(0, cut));
  if (!dir) return fail(r, dir.error() == kFileNotFound ? kPathNotFound : dir.error());
  if (!dir->directory()) return fail(r, kPathNotFound);
  if (dir->start % kStartUnit != 0) return fail(r, kGeneralFailure);  // not an extent's start
  // DOS has put the template and the mask into the search data block; the directory and the
  // position in it are the redirector's to keep there (once its listing, which refuses a
  // directory larger than kMaxDirectoryBytes, is read).
  SearchPlace place;
  place.start = dir->start;
  // Rounded up, so one byte more than a sector counts as two sectors.
  place.sectors = uint16_t((dir->size + cdread::kSectorSize - 1) / cdread::kSectorSize);
  search(r, drive, *dir, place, true);
}

void Redirector::findNext(Regs& r, int drive) {
  SearchPlace place = loadPlace(m_.mem(), m_.mem().rfar(sda(sda::kDta)));
  DosEntry dir = volumes_.root(drive);
  // The directory is rebuilt from the stored start. The root keeps its own entry with the exact
  // size; another directory gets its size back in whole sectors.
  if (place.start != dir.start) {
    dir.start = place.start;
    dir.size = uint32_t(place.sectors) * cdread::kSectorSize;
  }
  search(r, drive, dir, place, false);
}

void Redirector::search(Regs& r, int drive, const DosEntry& dir, SearchPlace place, bool first) {
  Memory& mem = m_.mem();
  FarPtr block = mem.rfar(sda(sda::kDta));
  std::array<char, 11> tmpl;
  for (uint16_t i = 0; i < 11; ++i) tmpl[i] = char(mem.rb(block + uint16_t(sdb::kTemplate + i)));
  uint8_t mask = mem.rb(block + sdb::kAttributes);
  // The root alone has the volume label, and the other directories alone have "." and "..".
  bool root = dir.start == volumes_.root(drive).start;
  auto entries = volumes_.listing(drive, dir);
  // Leaves before storePlace(), so the search data block still holds the old position after a read
  // error.
  if (!entries) return fail(r, entries.error());
  const Listing& listing = **entries;
  uint32_t end = kFirstEntry + uint32_t(listing.entries.size());
  std::optional<DosEntry> found;
  auto take = [&](const DosEntry& e) {
    if (matches(tmpl, e.fcb) && wanted(e.attributes, mask)) found = e;
  };
  // The step also runs after a match, so the position saved is the one behind the entry found.
  for (; !found && place.next < kFirstEntry; ++place.next) {
    DosEntry e;
    if (place.next == kLabelSlot) {
      if (!root) continue;
      for (uint16_t i = 0; i < 11; ++i) e.fcb[i] = char(mem.rb(driveRecord(psp_, drive) + uint16_t(kDriveLabel + i)));
      // A label that starts with a blank means the volume has none.
      if (e.fcb[0] == ' ') continue;
      e.attributes = dosattr::kLabel;
    } else {
      if (root) continue;
      e = dir;
      e.fcb.fill(' ');
      e.fcb[0] = '.';
      if (place.next == 2) e.fcb[1] = '.';
      e.size = 0;
      e.attributes = dosattr::kDirectory | dosattr::kReadOnly;
    }
    e.time = listing.time;
    e.date = listing.date;
    take(e);
  }
  if (!found && std::find(tmpl.begin(), tmpl.end(), '?') == tmpl.end()) {
    // No wildcard: the one entry of that name, if the search has not passed it.
    size_t at = listing.find(tmpl);
    // Entry 4 of the listing has number 7. The first call starts at or below 7, finds it and moves
    // on to 8; the next call sees that 8 is past 7 and ends the search.
    if (at != Listing::npos && place.next <= kFirstEntry + at) {
      place.next = kFirstEntry + uint32_t(at) + 1;
      take(listing.entries[at]);
    }
    if (!found) place.next = end;
  }
  for (; !found && place.next < end; ++place.next) take(listing.entries[place.next - kFirstEntry]);
  storePlace(mem, block, place);
  // DOS has separate codes for a search that finds nothing at all and for one that has run out.
  if (!found) return fail(r, first ? kFileNotFound : kNoMoreFiles);
  FarPtr out = sda(sda::kFoundEntry);
  // The result is a whole DOS directory entry, so fields without a meaning here, such as the
  // starting cluster, read as zero.
  mem.fill(out.linear(), direntry::kEntrySize, 0);
  for (uint16_t i = 0; i < 11; ++i) mem.wb(out + uint16_t(direntry::kName + i), uint8_t(found->fcb[i]));
  mem.wb(out + direntry::kAttribute, found->attributes);
  mem.ww(out + direntry::kTime, found->time);
  mem.ww(out + direntry::kDate, found->date);
  mem.wd(out + direntry::kSize, found->size);
}

// True means the call has been answered, even if with an error; false lets handle() pass it on.
bool Redirector::serveCdrom(Regs& r) {
  Memory& mem = m_.mem();
  int count = driveCount();
  switch (r.al) {
    case cdrom::kDriveCount:
      r.bx = uint16_t(count);
      r.cx = count ? mem.rb(driveRecord(psp_, 0) + kDriveLetter) : 0;
      return true;
    case cdrom::kDriveCheck:
      // The range test keeps the sum within the letters. AX tells whether the drive is ours, while
      // the signature in BX only tells that somebody answered.
      r.ax = r.cx < 26 && driveOf(char('A' + r.cx)) >= 0 ? 0xFFFF : 0;
      r.bx = cdrom::kSignature;
      return true;
    case cdrom::kDriveLetters:
      for (int i = 0; i < count; ++i)
        mem.wb(FarPtr(r.es, uint16_t(r.bx + i)), mem.rb(driveRecord(psp_, i) + kDriveLetter));
      return true;
    case cdrom::kSendRequest: {
      int drive = r.cx < 26 ? driveOf(char('A' + r.cx)) : -1;
      if (drive < 0 || !deviceLinked(drive)) {
        fail(r, drive < 0 ? kInvalidDrive : kNotReady);
        return true;
      }
      FarPtr request(r.es, r.bx);
      FarPtr device = mem.rfar(driveRecord(psp_, drive) + kDriveDevice);
      // The caller knows just the drive letter, so the driver's own unit number is put in: for the
      // second unit of a driver, 1.
      mem.wb(request + dosdev::kReqUnit, mem.rb(driveRecord(psp_, drive) + kDriveUnit));
      Regs s;
      s.es = request.seg;
      s.bx = request.off;
      // A driver is called twice: the strategy routine takes the request's address in ES:BX, and
      // the interrupt routine then does the work, so the order is fixed. Both offsets are relative
      // to the header's segment.
      m_.farCall(FarPtr(device.seg, mem.rw(device + dosdev::kHdrStrategy)), s);
      Regs i;
      m_.farCall(FarPtr(device.seg, mem.rw(device + dosdev::kHdrInterrupt)), i);
      // Clear carry says that the request was delivered; how it went is in the status word the
      // driver puts into the request.
      r.setCf(false);
      return true;
    }
    default: return false;
  }
}

}  // namespace pc::cddrive
