// The runtime's handle calls: open, create, read, write, seek, close, duplicate, IOCTL, commit,
// and whole files.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos_call.h"
#include "platform/programs/dosrt/dosrt.h"

namespace pc::dosrt {

Regs Runtime::call(Regs r) { return dosCall(m_, r); }

Regs Runtime::callAx(uint16_t ax) {
  Regs r;
  r.ax = ax;
  return call(r);
}

// For functions that report by carry, with the error code in AX. Those that answer otherwise, such
// as setDate (AL) or diskFree (AX = FFFFh), use call() and test the registers themselves.
DosResult<Regs> Runtime::checked(Regs r) {
  r = call(r);
  if (r.cf()) return failure(r.ax);
  return r;
}

// The buffer holds 128 bytes with the closing zero, so 127 characters is the longest path. A zero
// inside the path is refused because DOS would stop there and act on a shorter name.
bool Runtime::putPath(uint16_t at, std::string_view path) {
  if (path.size() >= 128 || path.find('\0') != std::string_view::npos) return false;
  m_.mem().writez(FarPtr(psp_, at), path);
  return true;
}

// Each path call overwrites the buffer at s_.path, so anything DOS leaves there must be read
// before the next one. CX carries the attributes for the calls that take them; the others ignore
// it.
DosResult<Regs> Runtime::pathCall(uint16_t ax, std::string_view path, uint16_t cx) {
  if (!putPath(s_.path, path)) return failure(doserr::kPathNotFound);
  Regs r;
  r.ax = ax;
  r.cx = cx;
  r.ds = psp_;
  r.dx = s_.path;
  return checked(r);
}

// DS:DX is loaded even for functions without a buffer, which ignore it. CX is not always a count:
// forceDuplicate passes its second handle there.
DosResult<Regs> Runtime::handleCall(uint16_t ax, uint16_t handle, uint16_t cx, FarPtr buffer) {
  Regs r;
  r.ax = ax;
  r.bx = handle;
  r.cx = cx;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  return checked(r);
}

Status Runtime::statusOf(const DosResult<Regs>& r) {
  if (!r) return failure(r.error());
  return {};
}

namespace {
DosResult<uint16_t> handleOf(const DosResult<Regs>& r) {
  if (!r) return failure(r.error());
  return r->ax;
}
}  // namespace

DosResult<uint16_t> Runtime::open(std::string_view path, uint8_t mode) {
  return handleOf(pathCall(uint16_t(0x3D00 | mode), path));
}
DosResult<uint16_t> Runtime::create(std::string_view path, uint16_t attributes) {
  return handleOf(pathCall(0x3C00, path, attributes));
}
// Unlike create, which empties an existing file, function 5Bh fails when the name exists.
DosResult<uint16_t> Runtime::createNew(std::string_view path, uint16_t attributes) {
  return handleOf(pathCall(0x5B00, path, attributes));
}

DosResult<Runtime::Temporary> Runtime::createTemporary(std::string_view directory) {
  // DOS appends the name (13 bytes with its zero) to the path in the buffer.
  if (directory.size() > 128 - 14) return failure(doserr::kPathNotFound);
  // The limit above is 114 characters: with the 13 bytes DOS adds, that leaves one of the 128
  // spare.
  auto r = pathCall(0x5A00, directory);
  if (!r) return failure(r.error());
  // DOS has completed the name in place, so the path is read back from the same buffer.
  return Temporary{r->ax, m_.mem().readz(at(s_.path), 128)};
}

Status Runtime::close(uint16_t handle) { return statusOf(handleCall(0x3E00, handle)); }

DosResult<uint16_t> Runtime::read(uint16_t handle, FarPtr to, uint16_t count) {
  auto r = handleCall(0x3F00, handle, count, to);
  if (!r) return failure(r.error());
  // Fewer bytes than asked is no error, and 0 means the end of the file. The cap keeps the result
  // within the caller's buffer size.
  return std::min(r->ax, count);
}

// DOS also reports a short write as success, so the caller must compare the count. A count of 0
// cuts or extends the file to its current position.
DosResult<uint16_t> Runtime::write(uint16_t handle, FarPtr from, uint16_t count) {
  return handleOf(handleCall(0x4000, handle, count, from));
}

// Copies the bytes piece by piece into the transfer buffer, where DOS can reach them. With a
// transferSize of 512, 1300 bytes would go out as 512, 512 and 276. Empty input makes no call, so
// it cannot trigger DOS's truncating write of 0 bytes.
Status Runtime::write(uint16_t handle, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    uint16_t n = uint16_t(std::min<size_t>(bytes.size(), s_.transferSize));
    m_.mem().write(transfer().linear(), bytes.first(n));
    auto put = write(handle, transfer(), n);
    if (!put) return failure(put.error());
    // A short count without carry means the disk is full. What was written before it stays in the
    // file.
    if (*put != n) return failure(kDiskFull);
    bytes = bytes.subspan(n);
  }
  return {};
}

Status Runtime::write(uint16_t handle, std::string_view text) {
  return write(handle, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Status Runtime::print(std::string_view text) { return write(1, text); }
Status Runtime::printError(std::string_view text) { return write(2, text); }

// The view points into the transfer buffer: use or copy it before the next read, write or print
// through this runtime, which reuse the buffer. An empty view means the end of the file.
DosResult<std::string_view> Runtime::readPiece(uint16_t handle) {
  auto got = read(handle, transfer(), s_.transferSize);
  if (!got) return failure(got.error());
  auto bytes = m_.mem().span(transfer().linear(), *got);
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

DosResult<uint32_t> Runtime::seek(uint16_t handle, int32_t offset, Origin origin) {
  Regs r;
  r.ah = 0x42;
  r.al = uint8_t(origin);
  r.bx = handle;
  // The signed offset goes out as two halves in CX:DX, so -1 becomes FFFFh:FFFFh. The new position
  // comes back in DX:AX, counted from the start of the file; an offset of 0 from the end therefore
  // gives the file's size.
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(offset);
  r = call(r);
  if (r.cf()) return failure(r.ax);
  return uint32_t(r.dx) << 16 | r.ax;
}

DosResult<uint16_t> Runtime::duplicate(uint16_t handle) { return handleOf(handleCall(0x4500, handle)); }

// The second handle travels in CX. If it is open, DOS closes it first.
Status Runtime::forceDuplicate(uint16_t handle, uint16_t onto) { return statusOf(handleCall(0x4600, handle, onto)); }

DosResult<uint16_t> Runtime::deviceInfo(uint16_t handle) {
  auto r = handleCall(0x4400, handle);
  if (!r) return failure(r.error());
  return r->dx;
}

DosResult<uint16_t> Runtime::ioctlRead(uint16_t handle, FarPtr block, uint16_t count) {
  return handleOf(handleCall(0x4402, handle, count, block));
}

DosResult<Runtime::Stamp> Runtime::fileStamp(uint16_t handle) {
  auto r = handleCall(0x5700, handle);
  if (!r) return failure(r.error());
  return Stamp{r->cx, r->dx};
}

// DX holds the date here and not a buffer's offset, so this does not go through handleCall.
Status Runtime::setFileStamp(uint16_t handle, Stamp stamp) {
  Regs r;
  r.ax = 0x5701;
  r.bx = handle;
  r.cx = stamp.time;
  r.dx = stamp.date;
  return statusOf(checked(r));
}

Status Runtime::commit(uint16_t handle) { return statusOf(handleCall(0x6800, handle)); }

// Hands the file to `take` in pieces, each valid only during that call because the next read
// overwrites it. After a failure `take` may already have had some pieces; readFile and readBytes
// then drop what they gathered.
Status Runtime::readWhole(std::string_view path, size_t limit,
                          const std::function<void(std::span<const uint8_t>)>& take) {
  auto opened = open(path, kRead);
  if (!opened) return failure(opened.error());
  OpenHandle file(*this, *opened);
  auto info = deviceInfo(file.get());
  if (!info) return failure(info.error());
  // A name such as CON opens as a device, and reading it to its end would wait for the keyboard.
  if (*info & dosinfo::kDevice) return failure(doserr::kAccessDenied);
  for (size_t total = 0;;) {
    auto got = read(file.get(), transfer(), s_.transferSize);
    if (!got) return failure(got.error());
    if (*got == 0) return {};
    total += *got;
    // Tested before the piece is handed on, so `take` gets at most `limit` bytes in total. A file
    // of exactly `limit` bytes is accepted. MPUPLAY relies on this error code to tell that a file
    // is too large.
    if (total > limit) return failure(doserr::kNoMemory);
    take(m_.mem().span(transfer().linear(), *got));
  }
}

DosResult<std::string> Runtime::readFile(std::string_view path, size_t limit) {
  std::string text;
  auto read = readWhole(path, limit, [&](std::span<const uint8_t> piece) { text.append(piece.begin(), piece.end()); });
  if (!read) return failure(read.error());
  return text;
}

DosResult<std::vector<uint8_t>> Runtime::readBytes(std::string_view path, size_t limit) {
  std::vector<uint8_t> bytes;
  auto read = readWhole(path, limit,
                        [&](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
  if (!read) return failure(read.error());
  return bytes;
}

Status OpenHandle::reset() {
  if (!rt_) return {};
  Runtime* rt = rt_;
  // Cleared before the close, so a second reset() does nothing, even when the close fails. Closing
  // twice could hit a handle DOS has since given to another file.
  rt_ = nullptr;
  return rt->close(handle_);
}

std::string errorText(Error code) {
  switch (code) {
    case doserr::kFileNotFound: return "file not found";
    case doserr::kPathNotFound: return "path not found";
    case doserr::kTooManyOpenFiles: return "too many open files";
    case doserr::kAccessDenied: return "access denied";
    case doserr::kInvalidHandle: return "invalid handle";
    case doserr::kNoMemory: return "not enough memory";
    case doserr::kInvalidDrive: return "invalid drive";
    case doserr::kCurrentDirectory: return "current directory";
    case doserr::kNotSameDevice: return "not the same device";
    case doserr::kNoMoreFiles: return "no more files";
    case 19: return "disk is write-protected";
    case kDiskFull: return "disk full";
    case doserr::kFileExists: return "file exists";
    default: return "DOS error " + std::to_string(code);
  }
}

}  // namespace pc::dosrt
