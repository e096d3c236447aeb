// INT 21h handle functions: create, open, close, read, write, seek, IOCTL, duplicate, time
// stamps, commit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/dos/files_state.h"
#include "platform/dos/fs_host.h"
#include "platform/dos/names.h"
#include "platform/dos/redirector.h"

namespace pc {

namespace {
using namespace doserr;

uint16_t hostError(int e) {
  switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kAccessDenied;
  }
}

// The host's ways of saying that the disk is full: no space, the user's quota, the largest file
// the process may write.
bool diskFull(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; }

// The last byte a DOS file can hold lies below this position.
constexpr uint32_t kMaxFilePosition = 0xFFFFFFFF;

// Installs a filled entry under a new handle; AX = the handle.
void bind(DosFiles::State& s, Regs& r, int handle, int index, OpenFile f) {
  f.refs = 1;
  s.sft[size_t(index)] = std::move(f);
  syncSftEntry(s, size_t(index));
  s.m.mem().wb(handleTableOf(s.m, currentPspOf(s.m)).at + uint16_t(handle), uint8_t(index));
  r.ax = uint16_t(handle);
}

enum class Create { No, Truncate, New };

// Open (3Dh), create (3Ch) and create new (5Bh).
void openPath(DosFiles::State& s, Regs& r, std::string_view path, uint8_t mode, Create create, uint8_t attributes) {
  uint8_t access = mode & 7;
  if (access > 2) return failWith(r, kInvalidAccess);
  int handle = freeHandle(s);
  int index = freeSftEntry(s);
  if (handle < 0 || index < 0) return failWith(r, kTooManyOpenFiles);

  if (auto dev = deviceNamed(s, path)) {
    if (!parentExists(s, path)) return failWith(r, kPathNotFound);
    if (create == Create::New) return failWith(r, kFileExists);
    if (s.m.mem().rw(*dev + dosdev::kHdrAttribute) & dosdev::kAttrOpenClose) {
      auto reply = s.devices.request(*dev, dosdev::kCmdOpen, FarPtr(), 0);
      if (reply.status & dosdev::kStatusError) return failWith(r, deviceError(reply.status));
      // The device may have used DOS meanwhile: take the slots again.
      handle = freeHandle(s);
      index = freeSftEntry(s);
      if (handle < 0 || index < 0) return failWith(r, kTooManyOpenFiles);
    }
    return bind(s, r, handle, index, deviceEntry(s.m.mem(), *dev, mode));
  }
  auto res = resolvePath(s, path);
  if (!res) return failWith(r, res.error());
  const Place& rv = *res;
  if (rv.exists && rv.isDirectory) return failWith(r, kAccessDenied);
  if (create == Create::New && rv.exists) return failWith(r, kFileExists);
  if (create == Create::No && !rv.exists) return failWith(r, kFileNotFound);
  if (create != Create::No && (attributes & (dosattr::kLabel | dosattr::kDirectory))) return failWith(r, kAccessDenied);

  OpenFile f;
  f.mode = mode;
  f.dosPath = rv.dosPath;
  f.info = uint16_t((rv.drive - 'A') | dosinfo::kNotWritten);
  f.fcbName = dosnames::toFcb(std::string_view(rv.dosPath).substr(rv.dosPath.rfind('\\') + 1));

  if (rv.onProgramDrive) {
    if (create != Create::No || access != 0) return failWith(r, kAccessDenied);
    f.programFile = *programFileContent(s, rv.dosPath.substr(3));
    f.attributes = dosattr::kReadOnly | dosattr::kArchive;
    return bind(s, r, handle, index, std::move(f));
  }

  bool writes = create != Create::No || access != 0;
  if (writes && readOnlyDrive(s, rv.drive)) return failWith(r, kAccessDenied);
  int flags = O_NONBLOCK;  // a FIFO or device put in a file's place must not block the PC
  if (create != Create::No)
    flags |= O_RDWR;
  else
    flags |= access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  UniqueFd fd;
  uint8_t attr = dosattr::kArchive;
  bool created = false;
  fshost::Info info;
  if (!rv.exists) {
    changedDirectory(s, rv);
    fd.reset(fshost::openIn(rv.parent->fd.get(), rv.name, flags | O_CREAT | O_EXCL, 0666, s.tree.caps()));
    // A name that appeared since the lookup is not taken over.
    if (!fd.valid()) return failWith(r, errno == EEXIST ? kFileExists : hostError(errno));
    created = true;
  } else {
    info = infoOf(s, rv);
    if (info.kind != fshost::Kind::File) return failWith(r, kFileNotFound);
    if (writes && (info.attributes & dosattr::kReadOnly)) return failWith(r, kAccessDenied);
    attr = info.attributes;
    HostName at = hostNameOf(rv);
    if (!at) return failWith(r, kAccessDenied);
    if (create != Create::No) changedDirectory(s, rv);
    if (!writes && !rv.target && rv.parent && rv.index) {
      // The flags are the same; the file may have been opened ahead, its start read with it.
      fshost::HostTree::Opened opened = s.tree.openForReading(*rv.parent, *rv.listing, *rv.index, filesGeneration(s));
      fd = std::move(opened.fd);
      if (opened.start) {
        f.ahead = std::move(opened.start);
        f.aheadSize = opened.startSize;
        f.aheadGeneration = filesGeneration(s);
      }
    } else {
      fd.reset(fshost::openIn(at.dir, *at.name, flags, 0, s.tree.caps()));
    }
    if (!fd.valid()) return failWith(r, errno == ELOOP ? kFileNotFound : hostError(errno));
  }
  if (!writes) {
    // What the lookup learnt of the file serves for reading it: a name put in its place since
    // then was opened without blocking and without following a link, so it can neither stall
    // the PC nor lead outside.
    f.size = info.size;
    f.fd = std::move(fd);
    f.attributes = attr;
    return bind(s, r, handle, index, std::move(f));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return failWith(r, kFileNotFound);
  // What DOS writes is never host code: the execute bits go first, or nothing is written.
  if ((st.st_mode & 0111) && ::fchmod(fd.get(), st.st_mode & 07666) != 0) return failWith(r, kAccessDenied);
  s.written.insert({st.st_dev, st.st_ino});
  if (create == Create::Truncate && !created && st.st_size != 0 && ::ftruncate(fd.get(), 0) != 0)
    return failWith(r, kAccessDenied);
  f.size = create != Create::No ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
  if (create != Create::No) {
    uint8_t want = uint8_t((attributes & 0x07) | dosattr::kArchive);
    HostName at = hostNameOf(rv);
    int dir = created ? rv.parent->fd.get() : at.dir;
    const std::string& name = created ? rv.name : *at.name;
    if (want != dosattr::kArchive) fshost::setAttributesAt(dir, name, want, s.tree.caps());
    attr = fshost::infoAt(dir, name, s.tree.caps()).attributes;  // what the host kept of them
  }
  f.fd = std::move(fd);
  f.attributes = attr;
  if (create != Create::No) f.mode = uint8_t((mode & 0xF8) | 2);
  bind(s, r, handle, index, std::move(f));
}

// Small reads of a read-only file go through its read-ahead window; large ones (and reads of
// files open for writing) go straight to the host file.
static ssize_t readThroughAhead(DosFiles::State& s, OpenFile& f, std::span<uint8_t> dst) {
  constexpr size_t kSmallRead = 1024;
  if (dst.empty()) return 0;
  if ((f.mode & 7) != 0 || dst.size() > kSmallRead) return ::pread(f.fd.get(), dst.data(), dst.size(), off_t(f.pos));
  s.tree.refresh(s.dos.callSerial());  // what the host wrote meanwhile shows
  // A window shorter than asked for ends at the end of the file: it answers every read that
  // starts inside it.
  uint64_t windowEnd = uint64_t(f.aheadPos) + f.aheadSize;
  bool toEnd = f.aheadSize < kAheadWindow;
  bool inWindow = f.ahead && f.aheadGeneration == filesGeneration(s) && f.pos >= f.aheadPos &&
                  (uint64_t(f.pos) + dst.size() <= windowEnd || (toEnd && f.pos <= windowEnd));
  if (!inWindow) {
    if (!f.ahead) f.ahead.reset(new uint8_t[kAheadWindow]);
    ssize_t got = ::pread(f.fd.get(), f.ahead.get(), kAheadWindow, off_t(f.pos));
    f.aheadSize = got < 0 ? 0 : uint32_t(got);
    if (got < 0) {
      f.aheadGeneration = 0;
      return got;
    }
    f.aheadPos = f.pos;
    f.aheadGeneration = filesGeneration(s);
  }
  size_t from = f.pos - f.aheadPos;
  size_t n = std::min(dst.size(), f.aheadSize - from);
  std::copy_n(f.ahead.get() + from, n, dst.begin());
  return ssize_t(n);
}

void readHandle(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  if (s.sft[size_t(i)].remote) return transferRemote(s, r, size_t(i), false);
  if ((s.sft[size_t(i)].mode & 7) == 1) return failWith(r, kAccessDenied);
  FarPtr buffer(r.ds, r.dx);
  uint16_t count = fitCount(buffer, r.cx);
  OpenFile& f = s.sft[size_t(i)];
  if (f.isDevice) {
    if (f.device == s.devices.con()) {
      r.ax = consoleRead(s, buffer, count, (f.info & dosinfo::kRaw) != 0);
      return;
    }
    FarPtr device = f.device;  // the device may call DOS: no reference into the table is held
    auto reply = s.devices.request(device, dosdev::kCmdInput, buffer, count);
    if (reply.status & dosdev::kStatusError) return failWith(r, deviceError(reply.status));
    r.ax = reply.count;
    return;
  }
  uint16_t n = 0;
  if (!f.fd.valid()) {
    if (f.pos < f.programFile.size()) {
      n = uint16_t(std::min<size_t>(count, f.programFile.size() - f.pos));
      s.m.mem().write(buffer.linear(), {reinterpret_cast<const uint8_t*>(f.programFile.data()) + f.pos, n});
    }
  } else {
    // Straight into memory, no copy; a host file longer than 4 GiB - 1 ends there for DOS.
    auto dst = s.m.mem().writeSpan(buffer.linear(), std::min<uint32_t>(count, kMaxFilePosition - f.pos));
    ssize_t got = readThroughAhead(s, f, dst);
    if (got < 0) return failWith(r, kAccessDenied);
    n = uint16_t(got);
  }
  f.pos += n;
  syncSftPosition(s, size_t(i));
  r.ax = n;
}

void writeHandle(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  if (s.sft[size_t(i)].remote) return transferRemote(s, r, size_t(i), true);
  if ((s.sft[size_t(i)].mode & 7) == 0) return failWith(r, kAccessDenied);
  FarPtr buffer(r.ds, r.dx);
  uint16_t count = fitCount(buffer, r.cx);
  OpenFile& f = s.sft[size_t(i)];
  if (f.isDevice) {
    if (f.device == s.devices.con()) {
      auto bytes = s.m.mem().span(buffer.linear(), count);
      consoleOut(s, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      r.ax = count;
      return;
    }
    // NUL as DOS made it takes every byte: no request to it is needed.
    if (f.device == s.devices.nul() && s.devices.nulIsOwn()) {
      r.ax = count;
      return;
    }
    FarPtr device = f.device;
    auto reply = s.devices.request(device, dosdev::kCmdOutput, buffer, count);
    if (reply.status & dosdev::kStatusError) return failWith(r, deviceError(reply.status));
    r.ax = reply.count;
    return;
  }
  if (!f.fd.valid()) return failWith(r, kAccessDenied);
  ++s.contentGeneration;
  if (count == 0) {  // CX = 0: the file ends at the position
    if (::ftruncate(f.fd.get(), off_t(f.pos)) != 0) return failWith(r, kAccessDenied);
    f.size = f.pos;
    r.ax = 0;
  } else {
    // A DOS file ends at 4 GiB - 1: what lies beyond is not written, as on a full disk.
    auto bytes = s.m.mem().span(buffer.linear(), std::min<uint32_t>(count, kMaxFilePosition - f.pos));
    size_t put = 0;
    while (put < bytes.size()) {
      ssize_t n = ::pwrite(f.fd.get(), bytes.data() + put, bytes.size() - put, off_t(f.pos + put));
      if (n > 0) {
        put += size_t(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n == 0 || diskFull(errno) || put > 0) {
        break;  // DOS tells a full disk by the count: fewer bytes than asked, CF clear
      } else {
        return failWith(r, kAccessDenied);
      }
    }
    f.pos += uint32_t(put);
    f.size = std::max(f.size, f.pos);
    r.ax = uint16_t(put);
  }
  f.info &= uint16_t(~dosinfo::kNotWritten);
  syncSftEntry(s, size_t(i));
}

void seekHandle(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  if (s.sft[size_t(i)].remote) return seekRemote(s, r, size_t(i));
  if (r.al > 2) return failWith(r, kInvalidFunction);
  OpenFile& f = s.sft[size_t(i)];
  uint32_t offset = (uint32_t(r.cx) << 16) | r.dx;
  if (!f.isDevice) {
    uint32_t base = r.al == 0 ? 0 : r.al == 1 ? f.pos : openFileSize(f);
    f.pos = base + offset;  // wraps at 4 GiB as DOS's does; beyond the end is allowed
  }
  syncSftPosition(s, size_t(i));
  r.ax = uint16_t(f.pos);
  r.dx = uint16_t(f.pos >> 16);
}

void duplicate(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  int handle = freeHandle(s);
  if (handle < 0) return failWith(r, kTooManyOpenFiles);
  ++s.sft[size_t(i)].refs;
  syncSftEntry(s, size_t(i));
  s.m.mem().wb(handleTableOf(s.m, currentPspOf(s.m)).at + uint16_t(handle), uint8_t(i));
  r.ax = uint16_t(handle);
}

void forceDuplicate(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  HandleTable t = handleTableOf(s.m, currentPspOf(s.m));
  if (r.cx >= t.count) return failWith(r, kInvalidHandle);
  if (r.cx == r.bx) return;
  int old = sftIndexOf(s, r.cx);
  ++s.sft[size_t(i)].refs;
  syncSftEntry(s, size_t(i));
  s.m.mem().wb(t.at + r.cx, uint8_t(i));
  if (old >= 0) releaseSftEntry(s, size_t(old));
}

void closeHandle(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  s.m.mem().wb(handleTableOf(s.m, currentPspOf(s.m)).at + r.bx, kHandleFree);
  releaseSftEntry(s, size_t(i));
}

void fileTime(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  const OpenFile& f = s.sft[size_t(i)];
  if (r.al == 0) {
    if (f.fd.valid()) {
      struct stat st;
      if (::fstat(f.fd.get(), &st) != 0) return failWith(r, kAccessDenied);
      fshost::toDosTime(st.st_mtime, r.cx, r.dx);
    } else if (!f.isDevice) {
      r.cx = kProgramFileTime;
      r.dx = kProgramFileDate;
    } else {
      r.cx = r.dx = 0;
    }
    return;
  }
  if (r.al != 1) return failWith(r, kInvalidFunction);
  if (f.isDevice) return;
  if (!f.fd.valid() || readOnlyDrive(s, char('A' + (f.info & dosinfo::kDrive)))) return failWith(r, kAccessDenied);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = fshost::fromDosTime(r.cx, r.dx);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (::futimens(f.fd.get(), times) != 0) return failWith(r, kAccessDenied);
}
// 6Ch: DS:SI = name, BL = open mode, CX = attributes, DL = what to do when the file exists
// (bits 0-3: 0 fail, 1 open, 2 replace) and when it does not (bits 4-7: 0 fail, 1 create).
// CX returns 1 opened, 2 created, 3 replaced.
void extendedOpen(DosFiles::State& s, Regs& r) {
  std::string path = dosPathAt(s.m, r.ds, r.si);
  uint8_t ifExists = r.dl & 0x0F, ifMissing = r.dl >> 4, mode = r.bl;
  uint8_t attributes = uint8_t(r.cx);
  bool exists = true;
  if (!deviceNamed(s, path)) {
    auto res = resolvePath(s, path);
    if (!res) return failWith(r, res.error());
    exists = res->exists;
  }
  uint16_t taken = 0;
  if (exists && ifExists == 1) {
    openPath(s, r, path, mode, Create::No, 0);
    taken = 1;
  } else if (exists && ifExists == 2) {
    openPath(s, r, path, mode, Create::Truncate, attributes);
    taken = 3;
  } else if (!exists && ifMissing == 1) {
    openPath(s, r, path, mode, Create::New, attributes);
    taken = 2;
  } else if (exists ? ifExists != 0 : ifMissing != 0) {
    return failWith(r, kInvalidFunction);
  } else {
    return failWith(r, exists ? kFileExists : kFileNotFound);
  }
  if (!r.cf()) r.cx = taken;
}

// 5Ah: DS:DX = a directory path ending in "\"; a new file gets a made-up name, which is
// appended to the path.
void createTemporary(DosFiles::State& s, Regs& r) {
  FarPtr at(r.ds, r.dx);
  std::string dir = dosPathAt(s.m, r.ds, r.dx);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  if (dir.size() > 128 - 13) return failWith(r, kPathNotFound);
  uint16_t attributes = r.cx;
  for (uint32_t n = 0; n < 0x10000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "TMP%05X.$$$", unsigned((s.tempCounter++) & 0xFFFFF));
    Regs t = r;
    t.setCf(false);
    openPath(s, t, dir + name, 2, Create::New, uint8_t(attributes));
    if (!t.cf()) {
      s.m.mem().writez(at, dir + name);
      r.ax = t.ax;
      r.setCf(false);
      return;
    }
    if (t.ax != kFileExists) return failWith(r, t.ax);
  }
  failWith(r, kAccessDenied);
}
// Commit: the file's data reaches the host's disk (fsync), and so do the directories on its
// path up to the drive's root, as DOS writes a file's buffers and its directory entry. What a
// program committed is there after the host loses power.
void commitFile(DosFiles::State& s, Regs& r) {
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  const OpenFile& f = s.sft[size_t(i)];
  if (!f.fd.valid()) return;  // a device, a file of Z:
  if (::fsync(f.fd.get()) != 0 && errno != EINVAL) return failWith(r, kAccessDenied);
  // By the name the file was opened under; one renamed since has only its data committed.
  std::string path = f.dosPath;
  while (true) {
    auto place = resolvePath(s, path);
    if (!place || !place->parent) return;
    if (::fsync(place->parent->fd.get()) != 0 && errno != EINVAL) return failWith(r, kAccessDenied);
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos || cut < 3) return;  // the parent was the root
    path.resize(cut);
  }
}
}  // namespace

void registerHandleFunctions(DosFiles::State& s) {
  Dos& dos = s.dos;
  dos.setFunction(0x3C, [&s](Regs& r) {
    PathBuffer path;
    openPath(s, r, dosPathAt(s.m, r.ds, r.dx, path), 2, Create::Truncate, uint8_t(r.cx));
  });
  dos.setFunction(0x5B, [&s](Regs& r) {
    PathBuffer path;
    openPath(s, r, dosPathAt(s.m, r.ds, r.dx, path), 2, Create::New, uint8_t(r.cx));
  });
  dos.setFunction(0x3D, [&s](Regs& r) {
    PathBuffer path;
    openPath(s, r, dosPathAt(s.m, r.ds, r.dx, path), r.al, Create::No, 0);
  });
  dos.setFunction(0x6C, [&s](Regs& r) {
    if (r.al != 0) return failWith(r, kInvalidFunction);
    extendedOpen(s, r);
  });
  dos.setFunction(0x5A, [&s](Regs& r) { createTemporary(s, r); });
  dos.setFunction(0x3E, [&s](Regs& r) { closeHandle(s, r); });
  dos.setFunction(0x3F, [&s](Regs& r) { readHandle(s, r); });
  dos.setFunction(0x40, [&s](Regs& r) { writeHandle(s, r); });
  dos.setFunction(0x42, [&s](Regs& r) { seekHandle(s, r); });
  dos.setFunction(0x45, [&s](Regs& r) { duplicate(s, r); });
  dos.setFunction(0x46, [&s](Regs& r) { forceDuplicate(s, r); });
  dos.setFunction(0x57, [&s](Regs& r) { fileTime(s, r); });
  dos.setFunction(0x68, [&s](Regs& r) { commitFile(s, r); });
}

}  // namespace pc
