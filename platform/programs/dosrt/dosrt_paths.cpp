// The runtime's calls on names: attributes, delete, rename, directories, searches, drives.
#include "platform/programs/dosrt/dosrt.h"

namespace pc::dosrt {

DosResult<uint16_t> Runtime::attributes(std::string_view path) {
  auto r = pathCall(0x4300, path);
  if (!r) return failure(r.error());
  return r->cx;
}

Status Runtime::setAttributes(std::string_view path, uint16_t attributes) {
  auto r = pathCall(0x4301, path, attributes);
  if (!r) return failure(r.error());
  return {};
}

// A failed lookup counts as no, so isFile and isDirectory are both false for a name that does not
// exist.
bool Runtime::isFile(std::string_view path) {
  auto a = attributes(path);
  return a && !(*a & dosattr::kDirectory);
}

bool Runtime::isDirectory(std::string_view path) {
  auto a = attributes(path);
  return a && (*a & dosattr::kDirectory);
}

Status Runtime::remove(std::string_view path) { return statusOf(pathCall(0x4100, path)); }
Status Runtime::makeDirectory(std::string_view path) { return statusOf(pathCall(0x3900, path)); }
Status Runtime::removeDirectory(std::string_view path) { return statusOf(pathCall(0x3A00, path)); }
Status Runtime::changeDirectory(std::string_view path) { return statusOf(pathCall(0x3B00, path)); }

Status Runtime::rename(std::string_view from, std::string_view to) {
  // DOS needs both names at once, so the new one has a buffer of its own: DS:DX is the old name,
  // ES:DI the new.
  if (!putPath(s_.path, from) || !putPath(s_.path2, to)) return failure(doserr::kPathNotFound);
  Regs r;
  r.ah = 0x56;
  r.ds = psp_;
  r.dx = s_.path;
  r.es = psp_;
  r.di = s_.path2;
  return statusOf(checked(r));
}

// Drive 0 is the current one, 1 is A:. The result has no drive letter and no leading backslash,
// and is empty for the root.
DosResult<std::string> Runtime::currentDirectory(uint8_t drive) {
  Regs r;
  r.ah = 0x47;
  r.dl = drive;
  r.ds = psp_;
  r.si = s_.path2;
  m_.mem().wb(at(s_.path2), 0);
  r = call(r);
  if (r.cf()) return failure(r.ax);
  return m_.mem().readz(at(s_.path2), 64);
}

DosResult<std::string> Runtime::currentPath(char letter) {
  // Clearing bit 20h makes a small letter a capital: 'c' (63h) becomes 'C' (43h). A zero letter
  // asks for the current drive.
  char drive = letter ? char(letter & ~0x20) : char('A' + currentDrive());
  if (drive < 'A' || drive > 'Z') return failure(doserr::kInvalidDrive);
  // currentDrive counts from 0 for A:, function 47h from 1, so 'C' gives 3.
  auto dir = currentDirectory(uint8_t(drive - 'A' + 1));
  if (!dir) return failure(dir.error());
  return std::string(1, drive) + ":\\" + *dir;
}

DosResult<std::string> Runtime::trueName(std::string_view path) {
  if (!putPath(s_.path, path)) return failure(doserr::kPathNotFound);
  Regs r;
  r.ah = 0x60;
  r.ds = psp_;
  r.si = s_.path;
  r.es = psp_;
  r.di = s_.path2;
  r = call(r);
  if (r.cf()) return failure(r.ax);
  return m_.mem().readz(at(s_.path2), 128);
}

// Reads the search record DOS filled; it holds an entry only after a successful search call. The
// name takes up to 13 bytes, 8.3 with its zero.
Entry Runtime::entryAtRecord() const {
  const Memory& mem = m_.mem();
  FarPtr dta = at(s_.record);
  Entry e;
  e.name = mem.readz(dta + dta::kName, 13);
  e.attributes = mem.rb(dta + dta::kAttribute);
  e.time = mem.rw(dta + dta::kTime);
  e.date = mem.rw(dta + dta::kDate);
  e.size = mem.rd(dta + dta::kSize);
  return e;
}

// DOS keeps the state of a search in this record, and findNext goes on from it. exec builds its
// 14-byte parameter block in the same place, so a search cannot be continued after an exec.
void Runtime::useRecordAsDta() {
  Regs d;
  d.ah = 0x1A;
  d.ds = psp_;
  d.dx = s_.record;
  call(d);
}

DosResult<Entry> Runtime::findFirst(std::string_view pattern, uint16_t attributes) {
  if (!putPath(s_.path, pattern)) return failure(doserr::kPathNotFound);
  useRecordAsDta();
  Regs r;
  r.ah = 0x4E;
  r.cx = attributes;
  r.ds = psp_;
  r.dx = s_.path;
  if (auto found = checked(r); !found) return failure(found.error());
  return entryAtRecord();
}

DosResult<Entry> Runtime::findNext() {
  // Set again because the program may have moved the DTA since findFirst.
  useRecordAsDta();
  Regs r;
  r.ah = 0x4F;
  if (auto found = checked(r); !found) return failure(found.error());
  return entryAtRecord();
}

uint8_t Runtime::currentDrive() { return callAx(0x1900).al; }

// The result is DOS's count of drive letters, not a status. To learn whether the drive was
// accepted, ask currentDrive.
uint8_t Runtime::selectDrive(uint8_t drive) {
  Regs r;
  r.ah = 0x0E;
  r.dl = drive;
  return call(r).al;
}

DosResult<DiskFree> Runtime::diskFree(uint8_t drive) {
  Regs r;
  r.ah = 0x36;
  r.dl = drive;
  r = call(r);
  // This function reports a bad drive by AX = FFFFh and not by carry. Otherwise AX is sectors per
  // cluster, BX free clusters, CX bytes per sector and DX all clusters, so AX * BX * CX is the
  // free space.
  if (r.ax == 0xFFFF) return failure(doserr::kInvalidDrive);
  return DiskFree{r.ax, r.bx, r.cx, r.dx};
}

}  // namespace pc::dosrt
