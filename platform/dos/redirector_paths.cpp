// Remote drives: the functions that work on names, searches and whole drives.
#include "platform/dos/layout.h"
#include "platform/dos/names.h"
#include "platform/dos/redirector.h"

namespace pc {

namespace {
using namespace doserr;

// Answers the DOS functions that take a path, a search or a drive number when the drive is remote.
// Handlers look at the drive first and return false if the call is not theirs, or true once the
// registers hold the answer or the error. In between, the path is qualified, stored in the SDA and
// passed to the redirector, whose reply is turned into the form the program expects. A search
// carries its state from find first to find next in the program's DTA, marked there as remote.
FarPtr sdaAt(uint16_t off) { return FarPtr(doslayout::kSdaSeg, off); }

// A drive by number (0 = the current drive, 1 = A:) when it is remote.
std::optional<char> remoteDriveNumbered(const DosFiles::State& s, uint8_t n) {
  char d = n == 0 ? char('A' + currentDriveOf(s.m) % 26) : char('A' + n - 1);
  // The range test comes first, so a number past 26 is never looked up as a drive.
  if (n > 26 || !driveRemote(s.m, d)) return std::nullopt;
  return d;
}

// The calls that take one name and answer only CF and AX (rmdir, mkdir, delete).
bool nameCall(DosFiles::State& s, Regs& r, uint16_t seg, uint16_t off, uint8_t function) {
  if (!mayBeRemote(s, seg, off)) return false;
  std::string path = dosPathAt(s.m, seg, off);
  auto drive = remoteDriveOf(s, path);
  // mayBeRemote can say yes to a path that remoteDriveOf then rejects, such as a device name.
  if (!drive) return false;
  auto name = qualifyRemote(s, *drive, path, false);
  if (!name) {
    failWith(r, name.error());
    return true;
  }
  putRemoteName(s, *name);
  Regs call = callRedirector(s, function, Regs());
  // On success the caller's AX stays as it was.
  if (call.cf()) failWith(r, call.ax);
  return true;
}

void changeDirectoryRemote(DosFiles::State& s, Regs& r, char drive, const std::string& path) {
  auto name = qualifyRemote(s, drive, path, false);
  if (!name) return failWith(r, kPathNotFound);
  // The current directory must fit the CDS with its closing zero, so a longer path is refused
  // before the redirector is asked.
  if (name->path.size() >= cds::kPathSize) return failWith(r, kPathNotFound);
  putRemoteName(s, *name);
  Regs call = callRedirector(s, redir::kChangeDirectory, Regs());
  // A missing directory is reported as a missing path, whichever of the two codes the redirector
  // gives.
  if (call.cf()) return failWith(r, call.ax == kFileNotFound ? kPathNotFound : call.ax);
  FarPtr e = cdsEntry(drive);
  // The CDS changes only after the redirector has agreed, so a refused change keeps the old
  // directory. Clearing the field first leaves no tail of a longer old path.
  s.m.mem().fill((e + cds::kPath).linear(), cds::kPathSize, 0);
  s.m.mem().writez(e + cds::kPath, name->path);
}

void attributesRemote(DosFiles::State& s, Regs& r, const RemoteName& name) {
  if (r.al > 1) return failWith(r, kInvalidFunction);
  putRemoteName(s, name);
  if (r.al == 0) {
    Regs call = callRedirector(s, redir::kGetAttributes, Regs());
    if (call.cf()) return failWith(r, call.ax);
    // Only the low byte of the reply is the attribute; CX and AX both receive it.
    r.cx = r.ax = uint8_t(call.ax);
    return;
  }
  Regs call;
  call.cx = r.cx;
  call = callRedirector(s, redir::kSetAttributes, call);
  if (call.cf()) failWith(r, call.ax);
}

// What find first and find next leave in the DTA behind the search data block: the found
// entry of the SDA in the search record's form.
void storeFoundEntry(DosFiles::State& s, FarPtr dta) {
  Memory& mem = s.m.mem();
  FarPtr found = sdaAt(sda::kFoundEntry);
  std::array<char, 11> fcb;
  for (uint16_t i = 0; i < 11; ++i) fcb[i] = char(mem.rb(found + uint16_t(direntry::kName + i)));
  mem.wb(dta + dta::kAttribute, mem.rb(found + direntry::kAttribute));
  mem.ww(dta + dta::kTime, mem.rw(found + direntry::kTime));
  mem.ww(dta + dta::kDate, mem.rw(found + direntry::kDate));
  mem.wd(dta + dta::kSize, mem.rd(found + direntry::kSize));
  // Room for eight characters, a dot, three more and the closing zero.
  mem.fill((dta + dta::kName).linear(), 13, 0);
  mem.writez(dta + dta::kName, dosnames::fromFcb(fcb).substr(0, 12));
}

// The drive index shares its byte with the remote flag: F: is stored as 5 plus the flag, and
// findNextRemote takes the letter back from the low five bits.
void markRemoteSearch(Memory& mem, FarPtr dta, char drive) {
  mem.wb(dta + sdb::kDrive, uint8_t((drive - 'A') | sdb::kRemoteSearch));
}

void findFirstRemote(DosFiles::State& s, Regs& r, char drive, const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  // A path that ends in a separator or a colon, such as F:\DIR\, names nothing to search for. It
  // fails here, before the DTA is touched.
  if ((cut == std::string::npos ? path : path.substr(cut + 1)).empty()) return failWith(r, kFileNotFound);
  auto name = qualifyRemote(s, drive, path, true);
  if (!name) return failWith(r, name.error());
  Memory& mem = s.m.mem();
  FarPtr dta = dtaOf(s.m);
  // Clears the search block, so nothing of an earlier search in the same DTA remains.
  mem.fill(dta.linear(), dta::kSearchSize, 0);
  markRemoteSearch(mem, dta, drive);
  for (uint16_t i = 0; i < 11; ++i) mem.wb(dta + uint16_t(sdb::kTemplate + i), uint8_t(name->fcb[i]));
  mem.wb(dta + sdb::kAttributes, uint8_t(r.cx));
  putRemoteName(s, *name);
  mem.wb(sdaAt(sda::kSearchAttributes), uint8_t(r.cx));
  Regs call = callRedirector(s, redir::kFindFirst, Regs());
  // Marked again in case the call changed this byte; without the flag, find next would take the
  // search for a local one.
  markRemoteSearch(mem, dta, drive);
  if (call.cf()) return failWith(r, call.ax);
  storeFoundEntry(s, dta);
}

bool findNextRemote(DosFiles::State& s, Regs& r) {
  Memory& mem = s.m.mem();
  FarPtr dta = dtaOf(s.m);
  uint8_t mark = mem.rb(dta + sdb::kDrive);
  // Without the flag the search was not started here, and the call is left to the local function.
  if (!(mark & sdb::kRemoteSearch)) return false;
  char drive = char('A' + (mark & 0x1F));
  // The drive may have stopped being remote since find first; the search then simply ends.
  if (!driveRemote(s.m, drive)) {
    failWith(r, kNoMoreFiles);
    return true;
  }
  // The search state comes from the DTA each time, so a program can run several searches in turn,
  // each in its own DTA.
  mem.copy(sdaAt(sda::kSearchData).linear(), dta.linear(), dta::kSearchSize);
  // No name is stored for find next, so the CDS pointer that putRemoteName would set is written
  // here.
  mem.wfar(sdaAt(sda::kCurrentCds), cdsEntry(drive));
  Regs call = callRedirector(s, redir::kFindNext, Regs());
  markRemoteSearch(mem, dta, drive);
  if (call.cf()) {
    failWith(r, call.ax);
    return true;
  }
  storeFoundEntry(s, dta);
  return true;
}

bool renameRemote(DosFiles::State& s, Regs& r) {
  // One remote side is enough to take the call, since a rename between a local and a remote drive
  // has to be refused here.
  if (!mayBeRemote(s, r.ds, r.dx) && !mayBeRemote(s, r.es, r.di)) return false;
  std::string from = dosPathAt(s.m, r.ds, r.dx), to = dosPathAt(s.m, r.es, r.di);
  auto a = remoteDriveOf(s, from), b = remoteDriveOf(s, to);
  if (!a && !b) return false;
  // An empty drive differs from any letter, so this covers local to remote as well as two
  // different remote drives. Past this point both hold the same letter.
  if (a != b) {
    failWith(r, kNotSameDevice);
    return true;
  }
  auto na = qualifyRemote(s, *a, from, false), nb = qualifyRemote(s, *b, to, false);
  if (!na || !nb) {
    // A bad source keeps its own error; a bad new name is reported as access denied.
    failWith(r, !na ? na.error() : kAccessDenied);
    return true;
  }
  putRemoteName(s, *na);
  putRemoteName(s, *nb, true);
  Regs call = callRedirector(s, redir::kRename, Regs());
  if (call.cf()) failWith(r, call.ax);
  return true;
}

void diskInfoRemote(DosFiles::State& s, Regs& r, char drive) {
  FarPtr e = cdsEntry(drive);
  Regs call;
  call.es = e.seg;
  call.di = e.off;
  call = callRedirector(s, redir::kDiskInfo, call);
  if (call.cf()) {
    // Function 36h shows failure by FFFFh in AX, not by an error code.
    r.ax = 0xFFFF;
    return;
  }
  // The redirector returns the total clusters in BX and the free ones in DX; function 36h wants
  // them the other way round. Reading the reply into named values first keeps the swap clear.
  uint16_t clusters = call.bx, perCluster = call.al, sectorBytes = call.cx, free = call.dx;
  r.ax = perCluster;
  r.bx = free;
  r.cx = sectorBytes;
  r.dx = clusters;
}
}  // namespace

// Has three outcomes: nothing for a path that is not remote, an error, or a resolved name. A file
// that is not found is a resolved name with `exists` false, so a caller can still go on to create
// it.
std::optional<Result<DosFiles::Resolved, uint16_t>> resolveRemote(DosFiles::State& s, std::string_view path) {
  using Resolved = Result<DosFiles::Resolved, uint16_t>;
  auto drive = remoteDriveOf(s, path);
  if (!drive) return std::nullopt;
  auto name = qualifyRemote(s, *drive, path, false);
  if (!name) return Resolved(failure(name.error()));
  DosFiles::Resolved out{};
  out.drive = *drive;
  out.dosPath = name->path;
  out.remote = true;
  // Three characters or fewer is the root, such as F:\, which exists without asking the
  // redirector.
  if (name->path.size() <= 3) {
    out.exists = out.isDirectory = true;
  } else if (auto attr = remoteAttributes(s, *name)) {
    out.exists = true;
    out.isDirectory = *attr & dosattr::kDirectory;
  } else if (attr.error() != kFileNotFound) {
    return Resolved(failure(attr.error()));
  }
  return Resolved(out);
}

void registerRemotePathFunctions(DosFiles::State& s) {
  wrapFunction(s, 0x39, [&s](Regs& r) { return nameCall(s, r, r.ds, r.dx, redir::kMakeDirectory); });
  wrapFunction(s, 0x3A, [&s](Regs& r) { return nameCall(s, r, r.ds, r.dx, redir::kRemoveDirectory); });
  wrapFunction(s, 0x41, [&s](Regs& r) { return nameCall(s, r, r.ds, r.dx, redir::kDelete); });
  // A change of directory on a local drive shows in its CDS too.
  Dos::Function localChdir = s.dos.function(0x3B);
  // Set directly because work is also needed after the local function. That function must be
  // fetched before this line, or the handler would call itself.
  s.dos.setFunction(0x3B, [&s, localChdir](Regs& r) {
    if (mayBeRemote(s, r.ds, r.dx)) {
      std::string path = dosPathAt(s.m, r.ds, r.dx);
      if (auto drive = remoteDriveOf(s, path)) return changeDirectoryRemote(s, r, *drive, path);
    }
    localChdir(r);
    // A failed change leaves the directory as it was, so there is nothing to mirror.
    if (!r.cf()) mirrorLocalCds(s);
  });
  wrapFunction(s, 0x43, [&s](Regs& r) {
    if (!mayBeRemote(s, r.ds, r.dx)) return false;
    std::string path = dosPathAt(s.m, r.ds, r.dx);
    auto drive = remoteDriveOf(s, path);
    if (!drive) return false;
    auto name = qualifyRemote(s, *drive, path, false);
    if (!name)
      failWith(r, name.error());
    else
      attributesRemote(s, r, *name);
    return true;
  });
  wrapFunction(s, 0x4E, [&s](Regs& r) {
    if (!mayBeRemote(s, r.ds, r.dx)) return false;
    std::string path = dosPathAt(s.m, r.ds, r.dx);
    auto drive = remoteDriveOf(s, path);
    if (drive) findFirstRemote(s, r, *drive, path);
    return drive.has_value();
  });
  wrapFunction(s, 0x4F, [&s](Regs& r) { return findNextRemote(s, r); });
  wrapFunction(s, 0x56, [&s](Regs& r) { return renameRemote(s, r); });
  wrapFunction(s, 0x60, [&s](Regs& r) {
    if (!mayBeRemote(s, r.ds, r.si)) return false;
    std::string path = dosPathAt(s.m, r.ds, r.si);
    auto drive = remoteDriveOf(s, path);
    if (!drive) return false;
    // Wildcards are allowed in the last part here, unlike in the calls that need a single name.
    auto name = qualifyRemote(s, *drive, path, true);
    if (!name)
      failWith(r, name.error());
    else
      s.m.mem().writez(FarPtr(r.es, r.di), name->path);
    return true;
  });
  wrapFunction(s, 0x0E, [&s](Regs& r) {
    // DL counts from 0 for A: here, so 5 is F:, while functions 36h and 47h count from 1 and use 0
    // for the current drive.
    if (r.dl >= 26 || !driveRemote(s.m, char('A' + r.dl))) return false;
    setCurrentDriveOf(s.m, r.dl);
    r.al = 26;
    return true;
  });
  wrapFunction(s, 0x36, [&s](Regs& r) {
    auto drive = remoteDriveNumbered(s, r.dl);
    if (drive) diskInfoRemote(s, r, *drive);
    return drive.has_value();
  });
  wrapFunction(s, 0x47, [&s](Regs& r) {
    auto drive = remoteDriveNumbered(s, r.dl);
    if (!drive) return false;
    // The result leaves out the drive and the first backslash: F:\WORK gives WORK, and the root an
    // empty string. At most 63 characters and the closing zero fill a 64-byte buffer.
    s.m.mem().writez(FarPtr(r.ds, r.si), remoteCurrentDirectory(s.m, *drive).substr(3, 63));
    r.ax = 0x0100;
    return true;
  });
}

}  // namespace pc
