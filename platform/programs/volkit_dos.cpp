/*
 * Wraps DOS functions as methods that load registers, issue the call and turn the carry flag into
 * false or an empty optional. Paths and data pass through fixed buffers behind the PSP that all
 * methods share, so each call overwrites what the one before left there, and results are copied
 * out first. Every call also replaces the error code, so error() has to be read before the next
 * one.
 */
#include "platform/programs/volkit_dos.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/process.h"

namespace pc::volkit {

Regs DosIo::call(Regs r) {
  r = dosCall(m_, r);
  // AX is an error code only with carry set; otherwise it may be a handle or a count. Success
  // resets error_ to 0.
  error_ = r.cf() ? r.ax : 0;
  return r;
}

bool DosIo::putPath(std::string_view path, uint16_t at) {
  // At most 127 characters fit with the closing zero; a longer path at kPath would run into
  // kSecondPath. An embedded zero would make DOS act on a shortened path.
  if (path.empty() || path.size() >= 128 || path.find('\0') != std::string_view::npos) {
    error_ = doserr::kPathNotFound;
    return false;
  }
  m_.mem().writez(FarPtr(psp_, at), path);
  return true;
}

void DosIo::write(std::string_view text) {
  while (!text.empty()) {
    size_t n = std::min<size_t>(text.size(), kTransferSize);
    auto buffer = m_.mem().writeSpan(FarPtr(psp_, kTransfer).linear(), uint32_t(n));
    std::memcpy(buffer.data(), text.data(), n);
    Regs r;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(n);
    r.ds = psp_;
    r.dx = kTransfer;
    if (call(r).cf()) return;
    text.remove_prefix(n);
  }
}

std::string DosIo::commandTail() const { return psp::readCommandTail(m_.mem(), FarPtr(psp_, psp::kCommandTail)); }

std::optional<std::string> DosIo::env(std::string_view name) const {
  uint16_t seg = m_.mem().rw(FarPtr(psp_, psp::kEnvironment));
  if (seg == 0) return std::nullopt;
  auto strings = env::readStrings(m_.mem(), seg);
  if (!strings) return std::nullopt;
  // The '=' must follow the name directly, so DOSDIR does not match "DOSDIR2=C:\". Case counts,
  // and "DOSDIR=" gives an empty string rather than nothing.
  for (const std::string& s : *strings)
    if (s.size() > name.size() && s[name.size()] == '=' && s.compare(0, name.size(), name) == 0)
      return s.substr(name.size() + 1);
  return std::nullopt;
}

std::optional<uint16_t> DosIo::attributes(std::string_view path) {
  if (!putPath(path)) return std::nullopt;
  Regs r;
  r.ax = 0x4300;
  r.ds = psp_;
  r.dx = kPath;
  r = call(r);
  if (r.cf()) return std::nullopt;
  return r.cx;
}

// A failed query gives false here and in isDirectory, so false from one does not imply true from
// the other.
bool DosIo::isFile(std::string_view path) {
  auto a = attributes(path);
  return a && !(*a & dosattr::kDirectory);
}

bool DosIo::isDirectory(std::string_view path) {
  auto a = attributes(path);
  return a && (*a & dosattr::kDirectory);
}

std::optional<uint16_t> DosIo::open(std::string_view path) {
  if (!putPath(path)) return std::nullopt;
  Regs r;
  r.ax = 0x3D00;
  r.ds = psp_;
  r.dx = kPath;
  r = call(r);
  if (r.cf()) return std::nullopt;
  return r.ax;
}

std::optional<std::vector<uint8_t>> DosIo::readFile(std::string_view path, uint32_t limit) {
  auto opened = open(path);
  if (!opened) return std::nullopt;
  uint16_t handle = *opened;
  std::vector<uint8_t> data;
  bool ok = true;
  while (true) {
    Regs rd;
    rd.ah = 0x3F;
    rd.bx = handle;
    rd.cx = kTransferSize;
    rd.ds = psp_;
    rd.dx = kTransfer;
    rd = call(rd);
    if (rd.cf()) {
      ok = false;
      break;
    }
    if (rd.ax == 0) break;
    // Tested before appending, so `data` never exceeds `limit`. With a limit of 40000, a file of
    // 50000 bytes passes the first read (32768) and stops at the second.
    if (data.size() + rd.ax > limit) {
      ok = false;
      break;
    }
    auto piece = m_.mem().span(FarPtr(psp_, kTransfer).linear(), rd.ax);
    data.insert(data.end(), piece.begin(), piece.end());
  }
  // Saved because a successful close would reset error_ to 0. A code of 0 with `ok` false means
  // that the limit stopped the loop, not DOS.
  uint16_t readError = error_;
  if (!ok && readError == 0) readError = doserr::kNoMemory;
  close(handle);
  if (!ok) {
    error_ = readError;
    return std::nullopt;
  }
  return data;
}

// Function 3Ch empties a file that already exists, so callers check beforehand if it must be kept.
std::optional<uint16_t> DosIo::create(std::string_view path) {
  if (!putPath(path)) return std::nullopt;
  Regs r;
  r.ah = 0x3C;
  r.cx = 0;
  r.ds = psp_;
  r.dx = kPath;
  r = call(r);
  if (r.cf()) return std::nullopt;
  return r.ax;
}

bool DosIo::writeHandle(uint16_t handle, const uint8_t* data, size_t size) {
  // An empty buffer makes no call: function 40h with CX = 0 would cut the file off at its current
  // position.
  while (size > 0) {
    uint16_t n = uint16_t(std::min<size_t>(size, kTransferSize));
    auto buffer = m_.mem().writeSpan(FarPtr(psp_, kTransfer).linear(), n);
    std::memcpy(buffer.data(), data, n);
    Regs r;
    r.ah = 0x40;
    r.bx = handle;
    r.cx = n;
    r.ds = psp_;
    r.dx = kTransfer;
    r = call(r);
    if (r.cf()) return false;
    // DOS reports a short write with carry clear, so only the count in AX reveals it.
    if (r.ax != n) {  // the disk is full
      error_ = 0x27;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

bool DosIo::close(uint16_t handle) {
  Regs r;
  r.ah = 0x3E;
  r.bx = handle;
  return !call(r).cf();
}

bool DosIo::commit(uint16_t handle) {
  Regs r;
  r.ah = 0x68;
  r.bx = handle;
  return !call(r).cf();
}

bool DosIo::pathCall(uint8_t function, std::string_view path) {
  if (!putPath(path)) return false;
  Regs r;
  r.ah = function;
  r.ds = psp_;
  r.dx = kPath;
  return !call(r).cf();
}

bool DosIo::deleteFile(std::string_view path) { return pathCall(0x41, path); }
bool DosIo::makeDirectory(std::string_view path) { return pathCall(0x39, path); }
bool DosIo::removeDirectory(std::string_view path) { return pathCall(0x3A, path); }

bool DosIo::rename(std::string_view from, std::string_view to) {
  // Both names must be in memory for the one call, hence the second buffer.
  if (!putPath(from) || !putPath(to, kSecondPath)) return false;
  Regs r;
  r.ah = 0x56;
  r.ds = psp_;
  r.dx = kPath;
  r.es = psp_;
  r.di = kSecondPath;
  return !call(r).cf();
}

std::optional<std::vector<std::string>> DosIo::findFiles(std::string_view pattern) {
  if (!putPath(pattern)) return std::nullopt;
  Regs d;
  // The search keeps its state in the transfer area between 4Eh and 4Fh, so it is set first and
  // must stay untouched until the loop ends.
  d.ah = 0x1A;
  d.ds = psp_;
  d.dx = kDta;
  call(d);
  std::vector<std::string> names;
  Regs r;
  r.ah = 0x4E;
  r.cx = dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem | dosattr::kArchive;  // no directories
  r.ds = psp_;
  r.dx = kPath;
  while (!call(r).cf()) {
    // Copied before the next call overwrites it; 13 bytes hold an 8.3 name with its dot and
    // closing zero.
    names.push_back(m_.mem().readz(FarPtr(psp_, uint16_t(kDta + dta::kName)), 13));
    r = Regs();
    r.ah = 0x4F;
  }
  // The loop ends only on a failed call, so the code tells a finished search from a real error,
  // which discards the names found so far. A missing directory counts as no matches.
  bool none = error_ == doserr::kFileNotFound || error_ == doserr::kNoMoreFiles || error_ == doserr::kPathNotFound;
  if (!none) return std::nullopt;
  error_ = 0;
  return names;
}

std::string dosErrorText(uint16_t code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 8: return "not enough memory";
    case 15: return "invalid drive";
    case 16: return "current directory";
    case 19: return "disk is write-protected";
    case 0x27: return "disk full";
    case 0x50: return "file exists";
    // The number is printed in decimal: 20h gives "DOS error 32".
    default: return "DOS error " + std::to_string(code);
  }
}

}  // namespace pc::volkit
