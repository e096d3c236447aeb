// Remote drives: the names DOS hands the redirector and the INT 2Fh call itself.
#include <vector>

#include "platform/dos/layout.h"
#include "platform/dos/names.h"
#include "platform/dos/redirector.h"

namespace pc {

namespace {
// Turns DOS paths into full remote names, places them in the SDA and issues the INT 2Fh call. A
// caller picks the drive with remoteDriveOf, builds the name with qualifyRemote, stores it with
// putRemoteName and then calls callRedirector; remoteAttributes joins the last two steps. The SDA
// is shared by these calls, so a name has to be stored before the call that uses it and lasts only
// until the next one is stored.
FarPtr sdaAt(uint16_t off) { return FarPtr(doslayout::kSdaSeg, off); }
}  // namespace

FarPtr sftEntryAt(size_t index) {
  return FarPtr(doslayout::kFileTableSeg, uint16_t(sft::kFirstEntry + index * sft::kEntrySize));
}

namespace {
char upperLetter(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
}  // namespace

std::optional<char> remoteDriveOf(const DosFiles::State& s, std::string_view path) {
  char drive = char('A' + currentDriveOf(s.m) % 26);
  if (path.size() >= 2 && path[1] == ':') drive = upperLetter(path[0]);
  // A path that deviceNamed accepts is not remote, even with a remote drive letter in front.
  if (!driveRemote(s.m, drive) || deviceNamed(s, path)) return std::nullopt;
  return drive;
}

// A quick look at no more than two bytes, before the whole path is read. It does not check for
// device names, so a true result still needs remoteDriveOf.
bool mayBeRemote(const DosFiles::State& s, uint16_t seg, uint16_t off) {
  const Memory& mem = s.m.mem();
  FarPtr p(seg, off);
  char drive = char('A' + currentDriveOf(s.m) % 26);
  if (mem.rb(p) != 0 && mem.rb(p + 1) == ':') drive = upperLetter(char(mem.rb(p)));
  return driveRemote(s.m, drive);
}

// With F:\WORK current, ..\A.TXT becomes WORK, .., A.TXT and ends as F:\A.TXT.
Result<RemoteName, uint16_t> qualifyRemote(const DosFiles::State& s, char drive, std::string_view path, bool pattern) {
  using doserr::kFileNotFound;
  using doserr::kPathNotFound;
  auto split = dosnames::splitPath(path);
  if (path.empty() || !split) return failure(kPathNotFound);
  std::vector<std::string> raw;
  if (!split->absolute) {
    auto cur = dosnames::splitPath(remoteCurrentDirectory(s.m, drive).substr(3));
    if (cur) raw = cur->parts;
  }
  raw.insert(raw.end(), split->parts.begin(), split->parts.end());
  RemoteName name;
  name.drive = drive;
  name.fcb.fill(' ');
  std::vector<std::string> parts;
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& p = raw[i];
    bool last = i + 1 == raw.size();
    if (p == ".") continue;
    if (p == "..") {
      // At the root there is nothing left to drop, so a further ".." is ignored.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (last && pattern) {
      auto tmpl = dosnames::toTemplate(p);
      if (!tmpl) return failure(kFileNotFound);
      name.fcb = *tmpl;
      parts.push_back(dosnames::fromFcb(*tmpl));
      continue;
    }
    auto n83 = dosnames::to83(p);
    // A bad last part is a missing file, a bad part before it a missing path.
    if (!n83) return failure(last ? kFileNotFound : kPathNotFound);
    parts.push_back(*n83);
    if (last) name.fcb = dosnames::toFcb(*n83);
  }
  name.path = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) name.path += (i ? "\\" : "") + parts[i];
  // A name of exactly kPathSize characters is refused too, as its closing zero would not fit.
  if (name.path.size() >= sda::kPathSize) return failure(kPathNotFound);
  return name;
}

void putRemoteName(DosFiles::State& s, const RemoteName& name, bool second) {
  Memory& mem = s.m.mem();
  FarPtr at = sdaAt(second ? sda::kFileName2 : sda::kFileName1);
  mem.fill(at.linear(), sda::kPathSize, 0);
  mem.writez(at, name.path);
  // The second name of a rename has no FCB form or CDS pointer; those stay as the first name set
  // them.
  if (second) return;
  for (uint16_t i = 0; i < 11; ++i) mem.wb(sdaAt(uint16_t(sda::kFcbName1 + i)), uint8_t(name.fcb[i]));
  mem.wfar(sdaAt(sda::kCurrentCds), cdsEntry(name.drive));
}

Regs callRedirector(DosFiles::State& s, uint8_t function, Regs r) {
  uint16_t asked = uint16_t((redir::kFunction << 8) | function);
  r.ax = asked;
  r.setCf(true);  // a redirector clears it; a call that nobody takes leaves it and AX as they were
  s.m.intr(0x2F, r);
  // CF and AX both unchanged mean that nobody answered, so the request number is not passed on as
  // an error code.
  if (r.cf() && r.ax == asked) r.ax = doserr::kNotReady;
  return r;
}

Result<uint8_t, uint16_t> remoteAttributes(DosFiles::State& s, const RemoteName& name) {
  putRemoteName(s, name);
  Regs r = callRedirector(s, redir::kGetAttributes, Regs());
  if (r.cf()) return failure(r.ax);
  return uint8_t(r.ax);
}

}  // namespace pc
