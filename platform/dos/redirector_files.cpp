// Remote drives: opening, reading, writing, seeking and closing their files. The kernel gives
// the redirector a cleared SFT entry with the open mode, the redirector fills it; from then on
// DOS counts its handles and moves its position, and the redirector reads and writes at that
// position through ES:DI.
#include <cstdio>

#include "platform/dos/layout.h"
#include "platform/dos/redirector.h"

namespace pc {

namespace {
using namespace doserr;

// The remote file of a handle, as its file table index; -1 when the handle is not one.
int remoteIndex(const DosFiles::State& s, uint16_t handle) {
  if (s.remoteFiles == 0) return -1;  // the common case: no handle can be remote
  int i = sftIndexOf(s, handle);
  return i >= 0 && s.sft[size_t(i)].remote ? i : -1;
}

Regs withEntry(size_t index, Regs r = Regs()) {
  FarPtr e = sftEntryAt(index);
  r.es = e.seg;
  r.di = e.off;
  return r;
}

void noteCurrentSft(DosFiles::State& s, size_t index) {
  s.m.mem().wfar(FarPtr(doslayout::kSdaSeg, sda::kCurrentSft), sftEntryAt(index));
}

// Opens or creates through `function` (kOpen, kCreate or kExtendedOpen, with its SDA fields
// and CX set by the caller); AX = the new handle, and for the extended open CX = what was done.
void openRemote(DosFiles::State& s, Regs& r, const RemoteName& name, uint8_t function, uint8_t mode, Regs call) {
  if ((mode & 7) > 2) return failWith(r, kInvalidAccess);
  int index = freeSftEntry(s);
  if (freeHandle(s) < 0 || index < 0) return failWith(r, kTooManyOpenFiles);
  size_t i = size_t(index);
  // Taken while the redirector works, which may use DOS meanwhile.
  s.sft[i] = OpenFile{};
  s.sft[i].refs = 1;
  s.sft[i].remote = true;
  ++s.remoteFiles;
  Memory& mem = s.m.mem();
  FarPtr e = sftEntryAt(i);
  mem.fill(e.linear(), sft::kEntrySize, 0);
  mem.ww(e + sft::kMode, mode);
  putRemoteName(s, name);
  noteCurrentSft(s, i);
  call = callRedirector(s, function, withEntry(i, call));
  if (call.cf()) {
    s.sft[i] = OpenFile{};
    --s.remoteFiles;
    syncSftEntry(s, i);
    return failWith(r, call.ax);
  }
  OpenFile& f = s.sft[i];
  f.mode = uint8_t(mem.rw(e + sft::kMode));
  f.attributes = mem.rb(e + sft::kAttribute);
  f.info = uint16_t(mem.rw(e + sft::kInfo) | dosinfo::kRemote);
  mem.ww(e + sft::kInfo, f.info);
  f.pos = mem.rd(e + sft::kPosition);
  f.dosPath = name.path;
  for (uint16_t k = 0; k < 11; ++k) f.fcbName[k] = char(mem.rb(e + uint16_t(sft::kName + k)));
  mem.ww(e + sft::kOwnerPsp, currentPspOf(s.m));
  int handle = freeHandle(s);
  if (handle < 0) {
    releaseRemoteSftEntry(s, i);
    return failWith(r, kTooManyOpenFiles);
  }
  syncSftEntry(s, i);
  mem.wb(handleTableOf(s.m, currentPspOf(s.m)).at + uint16_t(handle), uint8_t(i));
  r.ax = uint16_t(handle);
  if (function == redir::kExtendedOpen) r.cx = call.cx;
}

// 6Ch and 5Bh go to the extended open: the action, attributes and mode in the SDA.
void extendedOpenRemote(DosFiles::State& s, Regs& r, const RemoteName& name, uint8_t action, uint16_t attributes,
                        uint8_t mode) {
  Memory& mem = s.m.mem();
  mem.ww(FarPtr(doslayout::kSdaSeg, sda::kExtOpenAction), action);
  mem.ww(FarPtr(doslayout::kSdaSeg, sda::kExtOpenAttributes), attributes);
  mem.ww(FarPtr(doslayout::kSdaSeg, sda::kExtOpenMode), mode);
  Regs call;
  call.cx = attributes;
  openRemote(s, r, name, redir::kExtendedOpen, mode, call);
}

// A path function's remote name, or nothing when the path is not on a remote drive (or does
// not qualify, which fails the call in `r`, `taken` then true).
std::optional<RemoteName> remoteName(const DosFiles::State& s, Regs& r, uint16_t seg, uint16_t off, bool& taken) {
  taken = false;
  if (!mayBeRemote(s, seg, off)) return std::nullopt;
  std::string path = dosPathAt(s.m, seg, off);
  auto drive = remoteDriveOf(s, path);
  taken = drive.has_value();
  if (!drive) return std::nullopt;
  auto name = qualifyRemote(s, *drive, path, false);
  if (!name) {
    failWith(r, name.error());
    return std::nullopt;
  }
  return *name;
}

// 57h: DOS keeps the time stamp in the SFT entry; the redirector takes it from there at the close.
void fileTimeRemote(DosFiles::State& s, Regs& r, size_t i) {
  FarPtr e = sftEntryAt(i);
  if (r.al == 0) {
    r.cx = s.m.mem().rw(e + sft::kTime);
    r.dx = s.m.mem().rw(e + sft::kDate);
  } else if (r.al == 1) {
    s.m.mem().ww(e + sft::kTime, r.cx);
    s.m.mem().ww(e + sft::kDate, r.dx);
  } else {
    failWith(r, kInvalidFunction);
  }
}

// 44h for remote files and drives.
bool ioctlRemote(DosFiles::State& s, Regs& r) {
  uint8_t sub = r.al;
  if (sub == 0x08 || sub == 0x09 || sub == 0x0E || sub == 0x0F) {
    char drive = r.bl == 0 ? char('A' + currentDriveOf(s.m) % 26) : char('A' + r.bl - 1);
    if (r.bl > 26 || !driveRemote(s.m, drive)) return false;
    if (sub == 0x08)
      failWith(r, kInvalidFunction);  // not asked of remote drives
    else if (sub == 0x09)
      r.dx = 0x1000;  // remote
    else
      r.al = 0;  // one letter for the drive
    return true;
  }
  int i = remoteIndex(s, r.bx);
  if (i < 0) return false;
  const OpenFile& f = s.sft[size_t(i)];
  switch (sub) {
    case 0x06: r.al = f.pos < s.m.mem().rd(sftEntryAt(size_t(i)) + sft::kSize) ? 0xFF : 0x00; return true;
    case 0x07: r.al = 0xFF; return true;
    case 0x0A: r.dx = dosinfo::kRemote; return true;
    default: return false;  // the information word and the refusals are as for any file
  }
}

// 5Ah on a remote drive: made-up names, created new until one is free.
void createTemporaryRemote(DosFiles::State& s, Regs& r, const RemoteName& dir) {
  FarPtr at(r.ds, r.dx);
  std::string base = dosPathAt(s.m, r.ds, r.dx);
  if (!base.empty() && base.back() != '\\' && base.back() != '/' && base.back() != ':') base += '\\';
  for (int tries = 0; tries < 0x100; ++tries) {
    char file[16];
    std::snprintf(file, sizeof file, "TMP%05X.$$$", unsigned((s.tempCounter++) & 0xFFFFF));
    auto name = qualifyRemote(s, dir.drive, dir.path + (dir.path.size() > 3 ? "\\" : "") + file, false);
    if (!name) return failWith(r, name.error());
    Regs t = r;
    t.setCf(false);
    extendedOpenRemote(s, t, *name, 0x10, r.cx, 2);
    if (!t.cf()) {
      s.m.mem().writez(at, base + file);
      r.ax = t.ax;
      r.setCf(false);
      return;
    }
    if (t.ax != kFileExists) return failWith(r, t.ax);
  }
  failWith(r, kAccessDenied);
}
}  // namespace

// Read (1108h) and write (1109h): the SDA's DTA is the caller's buffer for the call.
void transferRemote(DosFiles::State& s, Regs& r, size_t i, bool write) {
  uint8_t access = s.sft[i].mode & 7;
  if (write ? access == 0 : access == 1) return failWith(r, kAccessDenied);
  FarPtr buffer(r.ds, r.dx);
  uint16_t count = fitCount(buffer, r.cx);
  FarPtr savedDta = dtaOf(s.m);
  setDtaOf(s.m, buffer);
  noteCurrentSft(s, i);
  Regs call;
  call.cx = count;
  call = callRedirector(s, write ? redir::kWrite : redir::kRead, withEntry(i, call));
  setDtaOf(s.m, savedDta);
  if (call.cf()) return failWith(r, call.ax);
  s.sft[i].pos = s.m.mem().rd(sftEntryAt(i) + sft::kPosition);
  if (write) s.sft[i].info &= uint16_t(~dosinfo::kNotWritten);
  syncSftEntry(s, i);
  r.ax = std::min(call.cx, count);
}

void seekRemote(DosFiles::State& s, Regs& r, size_t i) {
  if (r.al > 2) return failWith(r, kInvalidFunction);
  OpenFile& f = s.sft[i];
  uint32_t offset = (uint32_t(r.cx) << 16) | r.dx;
  if (r.al == 2) {  // only the redirector knows where the file ends now
    noteCurrentSft(s, i);
    Regs call;
    call.cx = r.cx;
    call.dx = r.dx;
    call = callRedirector(s, redir::kSeekFromEnd, withEntry(i, call));
    if (call.cf()) return failWith(r, call.ax);
    s.sft[i].pos = (uint32_t(call.dx) << 16) | call.ax;
  } else {
    f.pos = r.al == 0 ? offset : f.pos + offset;
  }
  syncSftEntry(s, i);
  r.ax = uint16_t(s.sft[i].pos);
  r.dx = uint16_t(s.sft[i].pos >> 16);
}

void syncRemoteSftEntry(DosFiles::State& s, size_t index) {
  Memory& mem = s.m.mem();
  const OpenFile& f = s.sft[index];
  FarPtr e = sftEntryAt(index);
  mem.ww(e + sft::kRefs, uint16_t(f.refs));
  mem.ww(e + sft::kMode, f.mode);
  mem.ww(e + sft::kInfo, f.info);
  mem.wd(e + sft::kPosition, f.pos);
}

void releaseRemoteSftEntry(DosFiles::State& s, size_t index) {
  int before = s.sft[index].refs;
  syncRemoteSftEntry(s, index);
  noteCurrentSft(s, index);
  callRedirector(s, redir::kClose, withEntry(index));
  // The redirector counts the handle down; one that does not leaves it to DOS.
  int left = s.m.mem().rw(sftEntryAt(index) + sft::kRefs);
  OpenFile& f = s.sft[index];
  f.refs = left < before ? left : before - 1;
  if (f.refs <= 0) {
    f = OpenFile{};
    --s.remoteFiles;
  }
  syncSftEntry(s, index);
}

void registerRemoteFileFunctions(DosFiles::State& s) {
  // Opening and creating by name.
  wrapFunction(s, 0x3D, [&s](Regs& r) {
    bool taken = false;
    auto name = remoteName(s, r, r.ds, r.dx, taken);
    if (!name) return taken;
    s.m.mem().wb(FarPtr(doslayout::kSdaSeg, sda::kOpenMode), r.al);
    Regs call;
    call.cx = r.al;
    openRemote(s, r, *name, redir::kOpen, r.al, call);
    return true;
  });
  wrapFunction(s, 0x3C, [&s](Regs& r) {
    bool taken = false;
    auto name = remoteName(s, r, r.ds, r.dx, taken);
    if (!name) return taken;
    Regs call;
    call.cx = r.cx;
    openRemote(s, r, *name, redir::kCreate, 2, call);
    return true;
  });
  wrapFunction(s, 0x5B, [&s](Regs& r) {
    bool taken = false;
    auto name = remoteName(s, r, r.ds, r.dx, taken);
    if (name) extendedOpenRemote(s, r, *name, 0x10, r.cx, 2);  // fail if it exists, else create
    return taken;
  });
  wrapFunction(s, 0x6C, [&s](Regs& r) {
    bool taken = false;
    if (r.al != 0) return false;
    auto name = remoteName(s, r, r.ds, r.si, taken);
    if (name) extendedOpenRemote(s, r, *name, r.dl, r.cx, r.bl);
    return taken;
  });
  wrapFunction(s, 0x5A, [&s](Regs& r) {
    if (!mayBeRemote(s, r.ds, r.dx)) return false;
    std::string dir = dosPathAt(s.m, r.ds, r.dx);
    auto drive = remoteDriveOf(s, dir);
    if (!drive) return false;
    auto name = qualifyRemote(s, *drive, dir.empty() ? "." : dir, false);
    if (!name)
      failWith(r, name.error());
    else
      createTemporaryRemote(s, r, *name);
    return true;
  });

  // Open files (reads, writes and seeks come from the handle functions themselves).
  wrapFunction(s, 0x57, [&s](Regs& r) {
    int i = remoteIndex(s, r.bx);
    if (i >= 0) fileTimeRemote(s, r, size_t(i));
    return i >= 0;
  });
  wrapFunction(s, 0x68, [&s](Regs& r) {
    int i = remoteIndex(s, r.bx);
    if (i < 0) return false;
    noteCurrentSft(s, size_t(i));
    Regs call = callRedirector(s, redir::kCommit, withEntry(size_t(i)));
    if (call.cf()) failWith(r, call.ax);
    return true;
  });
  wrapFunction(s, 0x44, [&s](Regs& r) { return ioctlRemote(s, r); });
}

}  // namespace pc
