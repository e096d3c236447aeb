// INT 21h drive and directory functions, and those that work on a file by name: select and get
// the drive, current directory, make and remove directories, delete, attributes, rename, the
// true name, free space.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/files_state.h"
#include "platform/dos/fs_host.h"
#include "platform/dos/names.h"

namespace pc {

namespace {
using namespace doserr;

// Drive by number, 0 = the current drive, 1 = A:.
std::optional<char> driveByNumber(const DosFiles::State& s, uint8_t n) {
  // Zero takes the drive in use, wrapped into the 26 letters; 3 gives 'C'. The letter made from an
  // n above 26 is meaningless, but the next test turns it away before driveValid sees it.
  char d = n == 0 ? char('A' + currentDriveOf(s.m) % 26) : char('A' + n - 1);
  if (n > 26 || !driveValid(s, d)) return std::nullopt;
  return d;
}

// True when dosPath is the current directory of one of the 26 drives or a parent of one. With
// GAMES\DOOM current on C:, both C:\GAMES\DOOM and C:\GAMES match, while C:\GAM does not, because
// the prefix compared includes the backslash. A drive at its root has an empty entry and never
// matches.
bool isCurrentDirectorySomewhere(const DosFiles::State& s, const std::string& dosPath) {
  for (size_t i = 0; i < 26; ++i) {
    std::string cur = std::string(1, char('A' + i)) + ":\\" + s.cwd[i];
    if (!s.cwd[i].empty() && (cur == dosPath || cur.compare(0, dosPath.size() + 1, dosPath + "\\") == 0)) return true;
  }
  return false;
}

// Only the drive named in the path gets a new directory; the current drive stays as it is.
void changeDirectory(DosFiles::State& s, Regs& r) {
  auto res = resolvePath(s, dosPathAt(s.m, r.ds, r.dx));
  if (!res || !res->exists || !res->isDirectory) return failWith(r, kPathNotFound);
  if (res->dosPath.size() > 3 + 63) return failWith(r, kPathNotFound);  // 47h's 64-byte buffer
  // Kept without the leading "C:\", so the root is stored as an empty string. Code that needs a
  // full path has to put the prefix back.
  s.cwd[size_t(res->drive - 'A')] = res->dosPath.substr(3);
}

void getCurrentDirectory(DosFiles::State& s, Regs& r) {
  auto d = driveByNumber(s, r.dl);
  if (!d) return failWith(r, kInvalidDrive);
  // At most 63 characters and the closing zero, which fills the caller's 64 bytes exactly.
  s.m.mem().writez(FarPtr(r.ds, r.si), s.cwd[size_t(*d - 'A')].substr(0, 63));
  r.ax = 0x0100;
}

void makeDirectory(DosFiles::State& s, Regs& r) {
  std::string path = dosPathAt(s.m, r.ds, r.dx);
  if (deviceNamed(s, path)) return failWith(r, kAccessDenied);
  auto res = resolvePath(s, path);
  if (!res) return failWith(r, kPathNotFound);
  // An existing name is refused whether it is a file or a directory.
  if (res->exists || res->onProgramDrive || !res->parent || readOnlyDrive(s, res->drive))
    return failWith(r, kAccessDenied);
  if (res->dosPath.size() > kMaxDirectory) return failWith(r, kPathNotFound);  // it could never be current
  changedDirectory(s, *res);
  // Made relative to the parent descriptor the lookup returned, so the path is not walked a second
  // time. A parent that has vanished since then comes back as ENOENT.
  if (::mkdirat(res->parent->fd.get(), res->name.c_str(), 0777) != 0)
    return failWith(r, errno == ENOENT ? kPathNotFound : kAccessDenied);
}

// Whether the directory is empty is left to the host: unlinkat refuses a full one, and the caller
// gets access denied.
void removeDirectory(DosFiles::State& s, Regs& r) {
  auto res = resolvePath(s, dosPathAt(s.m, r.ds, r.dx));
  if (!res || !res->exists || !res->isDirectory) return failWith(r, kPathNotFound);
  if (res->onProgramDrive || !res->entry() || readOnlyDrive(s, res->drive)) return failWith(r, kAccessDenied);
  if (isCurrentDirectorySomewhere(s, res->dosPath)) return failWith(r, kCurrentDirectory);
  changedDirectory(s, *res);
  // The entry itself: a link to a directory is no directory to remove.
  if (::unlinkat(res->parent->fd.get(), res->entry()->host.c_str(), AT_REMOVEDIR) != 0)
    return failWith(r, kAccessDenied);
}

void deleteFile(DosFiles::State& s, Regs& r) {
  std::string path = dosPathAt(s.m, r.ds, r.dx);
  if (deviceNamed(s, path)) return failWith(r, kAccessDenied);
  auto res = resolvePath(s, path);
  if (!res) return failWith(r, res.error());
  if (!res->exists) return failWith(r, kFileNotFound);
  if (res->isDirectory || res->onProgramDrive || readOnlyDrive(s, res->drive)) return failWith(r, kAccessDenied);
  // A read-only file has to lose that attribute through function 43h before it can be deleted.
  if (infoOf(s, *res).attributes & dosattr::kReadOnly) return failWith(r, kAccessDenied);
  changedDirectory(s, *res);
  // The entry itself: deleting a link deletes the link.
  if (::unlinkat(res->parent->fd.get(), res->entry()->host.c_str(), 0) != 0) return failWith(r, kAccessDenied);
}

void attributes(DosFiles::State& s, Regs& r) {
  if (r.al > 1) return failWith(r, kInvalidFunction);
  std::string path = dosPathAt(s.m, r.ds, r.dx);
  // A device has no attributes to keep: reading gives 0 and setting succeeds without effect. If
  // the directory in front of the name does not exist, the path goes through the ordinary lookup
  // instead.
  if (deviceNamed(s, path) && parentExists(s, path)) {
    if (r.al == 0) r.cx = 0;
    return;
  }
  auto res = resolvePath(s, path);
  if (!res) return failWith(r, res.error());
  if (!res->exists) return failWith(r, kFileNotFound);
  if (r.al == 0) {
    if (res->onProgramDrive)
      r.cx = res->isDirectory ? dosattr::kDirectory : dosattr::kReadOnly | dosattr::kArchive;
    else
      r.cx = infoOf(s, *res).attributes;
    r.ax = r.cx;
    return;
  }
  if (res->onProgramDrive || readOnlyDrive(s, res->drive)) return failWith(r, kAccessDenied);
  // Only read-only, hidden, system and archive can be set. With the upper bits refused here, the
  // later narrowing of CX to a byte loses nothing.
  if (r.cx & (dosattr::kLabel | dosattr::kDirectory | 0xFFC0)) return failWith(r, kAccessDenied);
  HostName at = hostNameOf(*res);
  if (!at) return failWith(r, kAccessDenied);  // the root has no entry
  changedDirectory(s, *res);
  if (!fshost::setAttributesAt(at.dir, *at.name, uint8_t(r.cx), s.tree.caps())) return failWith(r, kAccessDenied);
}

void renameFile(DosFiles::State& s, Regs& r) {
  std::string from = dosPathAt(s.m, r.ds, r.dx), to = dosPathAt(s.m, r.es, r.di);
  if (deviceNamed(s, from) || deviceNamed(s, to)) return failWith(r, kAccessDenied);
  auto a = resolvePath(s, from);
  if (!a) return failWith(r, a.error());
  if (!a->exists) return failWith(r, kFileNotFound);
  auto b = resolvePath(s, to);
  // A destination that cannot be found is reported as access denied, so that file not found always
  // speaks of the source.
  if (!b) return failWith(r, b.error() == kFileNotFound ? kAccessDenied : b.error());
  if (a->drive != b->drive) return failWith(r, kNotSameDevice);
  if (a->onProgramDrive || b->exists || !a->entry() || !b->parent || readOnlyDrive(s, a->drive))
    return failWith(r, kAccessDenied);
  // Current directories are stored as text, so renaming one, or a parent of one, would leave a
  // path that no longer exists.
  if (a->isDirectory && isCurrentDirectorySomewhere(s, a->dosPath)) return failWith(r, kAccessDenied);
  // Source and destination may lie in different directories, so both are announced before the host
  // is touched.
  changedDirectory(s, *a);
  changedDirectory(s, *b);
  // Borrowed descriptors: a and b own them and must live until the rename is done.
  int fromDir = a->parent->fd.get(), toDir = b->parent->fd.get();
  const char *oldName = a->entry()->host.c_str(), *newName = b->name.c_str();
  // Never over a name that appeared since the lookup (where the host file system can tell).
  int done = ::renameat2(fromDir, oldName, toDir, newName, RENAME_NOREPLACE);
  // EINVAL also comes from moving a directory into itself; the plain rename then fails as well,
  // and the error still reaches the caller.
  if (done != 0 && errno == EINVAL) done = ::renameat(fromDir, oldName, toDir, newName);
  if (done != 0) return failWith(r, kAccessDenied);
}

void trueName(DosFiles::State& s, Regs& r) {
  std::string path = dosPathAt(s.m, r.ds, r.si);
  std::string out;
  if (auto dev = deviceNamed(s, path); dev && parentExists(s, path)) {
    std::string name;
    for (uint16_t k = 0; k < 8; ++k) name += char(s.m.mem().rb(*dev + uint16_t(dosdev::kHdrName + k)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A device name is joined to the drive with a forward slash, as in C:/CON, unlike the
    // backslash of a file path.
    out = std::string(1, char('A' + currentDriveOf(s.m) % 26)) + ":/" + name;
  } else {
    // The result need not exist: only a failed lookup is an error.
    auto res = resolvePath(s, path);
    if (!res) return failWith(r, res.error());
    out = res->dosPath;
  }
  s.m.mem().writez(FarPtr(r.es, r.di), out.substr(0, 127));
}

// An invalid drive is reported by AX = FFFFh, not through failWith as in the other functions.
void freeSpace(DosFiles::State& s, Regs& r) {
  auto d = driveByNumber(s, r.dl);
  if (!d) {
    r.ax = 0xFFFF;
    return;
  }
  // 32 KiB clusters of 512-byte sectors, capped as DOS's 16-bit counts are (2 GiB).
  uint64_t freeBytes = 0, totalBytes = 0;
  struct statvfs v;
  // Z: is never asked of the host; it reports zero free and zero total clusters, as does a drive
  // whose query fails.
  if (*d != 'Z' && ::fstatvfs(s.tree.root(*d)->fd.get(), &v) == 0) {
    freeBytes = uint64_t(v.f_bavail) * v.f_frsize;
    totalBytes = uint64_t(v.f_blocks) * v.f_frsize;
  }
  r.ax = 64;
  r.cx = 512;
  // 1 GiB free gives 32768 clusters; 10 GiB would give 327680, which does not fit 16 bits and is
  // reported as 65534.
  r.bx = uint16_t(std::min<uint64_t>(freeBytes / 32768, 0xFFFE));
  r.dx = uint16_t(std::min<uint64_t>(totalBytes / 32768, 0xFFFE));
}
}  // namespace

// The handlers keep a reference to s, so it has to outlive their registration in dos.
void registerDirectoryFunctions(DosFiles::State& s) {
  Dos& dos = s.dos;
  dos.setFunction(0x0E, [&s](Regs& r) {
    // An invalid drive is ignored without an error; a caller can tell only by asking for the
    // current drive afterwards.
    if (r.dl < 26 && driveValid(s, char('A' + r.dl))) setCurrentDriveOf(s.m, r.dl);
    r.al = 26;  // LASTDRIVE=Z
  });
  dos.setFunction(0x19, [&s](Regs& r) { r.al = currentDriveOf(s.m); });
  dos.setFunction(0x36, [&s](Regs& r) { freeSpace(s, r); });
  dos.setFunction(0x39, [&s](Regs& r) { makeDirectory(s, r); });
  dos.setFunction(0x3A, [&s](Regs& r) { removeDirectory(s, r); });
  dos.setFunction(0x3B, [&s](Regs& r) { changeDirectory(s, r); });
  dos.setFunction(0x41, [&s](Regs& r) { deleteFile(s, r); });
  dos.setFunction(0x43, [&s](Regs& r) { attributes(s, r); });
  dos.setFunction(0x47, [&s](Regs& r) { getCurrentDirectory(s, r); });
  dos.setFunction(0x56, [&s](Regs& r) { renameFile(s, r); });
  dos.setFunction(0x60, [&s](Regs& r) { trueName(s, r); });
}

}  // namespace pc
