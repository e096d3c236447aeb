/*
 * Does file work through DOS handle calls: registers are loaded, names and data pass through the
 * services' transfer area, and the carry flag tells whether AX holds a result or an error code. A
 * DosFile keeps what must last between calls: the handle, the first error, the known position and
 * the text buffer. Opening resets that record, reads and writes forget the position, and a seek
 * learns it again. Erasing and renaming have no such record and report through DosError instead.
 */
#include "editor/services/dos_file.h"

#include <algorithm>
#include <cstring>

#include "editor/services/dos_call.h"
#include "platform/dos/dos_interface.h"

namespace kavelo {

using dos::PutName;
using dos::Xfer;

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

// Keeps the first error only: when a write fails with 5 and the close then fails with 6, the file
// still reports 5.
void NoteError(DosFile& F, uint16_t code) {
  if (F.Error == 0) F.Error = code;
}

// AH=41h or AH=56h on the path in the transfer area (and the new name in ES:DI).
bool PathCall(Services& svc, pc::Regs r, const ShortStr& Path) {
  pc::FarPtr name = PutName(svc, kXferPath, Path);
  r.ds = name.seg;
  r.dx = name.off;
  r = pc::dosCall(svc.m, r);
  // AX is an error code only when carry is set; success stores 0 and so clears an earlier error.
  svc.DosError = r.cf() ? r.ax : 0;
  return !r.cf();
}

bool openWith(Services& svc, DosFile& F, const ShortStr& Path, pc::Regs r) {
  pc::FarPtr name = PutName(svc, kXferPath, Path);
  r.ds = name.seg;
  r.dx = name.off;
  r = pc::dosCall(svc.m, r);
  // The old record is overwritten whether or not the open succeeds, so F must not hold an open
  // handle on entry.
  F = DosFile();
  if (r.cf()) {
    F.Error = r.ax;
    return false;
  }
  F.Handle = r.ax;
  F.IsOpen = true;
  return true;
}

// Moves the file pointer from the start (method 0), the current place (1) or the end (2). The
// offset is split over CX:DX, so 0x12345 goes as 1 and 0x2345, and the new position comes back in
// DX:AX. A closed file or a failed seek gives -1.
int32_t seekTo(Services& svc, DosFile& F, uint8_t method, int32_t offset) {
  if (!F.IsOpen) return -1;
  pc::Regs r;
  r.ah = 0x42;
  r.al = method;
  r.bx = F.Handle;
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(offset);
  r = pc::dosCall(svc.m, r);
  if (r.cf()) NoteError(F, r.ax);
  F.KnownPos = r.cf() ? -1 : int32_t((uint32_t(r.dx) << 16) | r.ax);
  return F.KnownPos;
}

// The next byte of a text file, or -1 at its end (the end of the data or Ctrl-Z).
int peekText(Services& svc, DosFile& F) {
  if (F.TextEof) return -1;
  // The byte is only looked at; ReadTextLine advances TextPos. Once TextEof is set it holds until
  // Seek or a new open, even if data follows the Ctrl-Z.
  if (F.TextPos >= F.TextEnd) {
    F.TextPos = 0;
    F.TextEnd = uint16_t(BlockRead(svc, F, F.TextBuf.data(), int(F.TextBuf.size())));
    if (F.TextEnd == 0) {
      F.TextEof = true;
      return -1;
    }
  }
  uint8_t c = F.TextBuf[F.TextPos];
  if (c == kCtrlZ) {
    F.TextEof = true;
    return -1;
  }
  return c;
}

}  // namespace

bool OpenFile(Services& svc, DosFile& F, const ShortStr& Path) {
  pc::Regs r;
  r.ax = 0x3D00;
  return openWith(svc, F, Path, r);
}

bool IsCharacterDevice(Services& svc, const DosFile& F) {
  if (!F.IsOpen) return false;
  pc::Regs r;
  r.ax = 0x4400;
  r.bx = F.Handle;
  r = pc::dosCall(svc.m, r);
  return !r.cf() && (r.dx & pc::dosinfo::kDevice);
}

bool CreateFile(Services& svc, DosFile& F, const ShortStr& Path) {
  pc::Regs r;
  r.ah = 0x3C;
  r.cx = 0;
  return openWith(svc, F, Path, r);
}

bool AppendFile(Services& svc, DosFile& F, const ShortStr& Path) {
  pc::Regs r;
  r.ax = 0x3D01;
  if (!openWith(svc, F, Path, r)) return false;
  seekTo(svc, F, 2, 0);
  return true;
}

std::string_view BlockReadInPlace(Services& svc, DosFile& F, int Count) {
  if (!F.IsOpen || Count <= 0) return {};
  F.KnownPos = -1;
  pc::FarPtr buf = Xfer(svc, kXferBuffer);
  pc::Regs r;
  r.ah = 0x3F;
  r.bx = F.Handle;
  r.cx = uint16_t(std::min(Count, int(kXferBufferBytes)));
  r.ds = buf.seg;
  r.dx = buf.off;
  // Kept apart because the call's results replace r. It also caps the view below, so that it
  // cannot reach past the bytes asked for.
  const uint16_t asked = r.cx;
  r = pc::dosCall(svc.m, r);
  if (r.cf()) {
    NoteError(F, r.ax);
    return {};
  }
  const std::span<const uint8_t> got = svc.m.mem().span(buf.linear(), std::min(r.ax, asked));
  return {reinterpret_cast<const char*>(got.data()), got.size()};
}

int BlockRead(Services& svc, DosFile& F, void* Buf, int Count) {
  if (!F.IsOpen || Count <= 0) return 0;
  auto* out = static_cast<char*>(Buf);
  int total = 0;
  while (total < Count) {
    const int asked = std::min(Count - total, int(kXferBufferBytes));
    const std::string_view got = BlockReadInPlace(svc, F, asked);
    if (!got.empty()) std::memcpy(out + total, got.data(), got.size());
    total += int(got.size());
    // A short read means the end of the file or an error, so asking again is pointless; the bytes
    // already copied still count.
    if (int(got.size()) < asked) break;
  }
  return total;
}

int BlockWrite(Services& svc, DosFile& F, const void* Buf, int Count) {
  if (!F.IsOpen || Count <= 0) return 0;
  F.KnownPos = -1;
  auto* in = static_cast<const uint8_t*>(Buf);
  pc::FarPtr buf = Xfer(svc, kXferBuffer);
  int total = 0;
  while (total < Count) {
    uint16_t n = uint16_t(std::min(Count - total, int(kXferBufferBytes)));
    svc.m.mem().write(buf.linear(), std::span<const uint8_t>(in + total, n));
    pc::Regs r;
    r.ah = 0x40;
    r.bx = F.Handle;
    r.cx = n;
    r.ds = buf.seg;
    r.dx = buf.off;
    r = pc::dosCall(svc.m, r);
    if (r.cf()) {
      NoteError(F, r.ax);
      break;
    }
    uint16_t put = std::min(r.ax, n);
    total += put;
    // DOS sets no carry for a partial write. If it takes 100 of 512 bytes, the 100 are counted and
    // the error becomes 39.
    if (put < n) {
      NoteError(F, kDiskFull);
      break;
    }
  }
  return total;
}

int32_t AskFilePos(Services& svc, DosFile& F) { return seekTo(svc, F, 1, 0); }

int32_t FileSize(Services& svc, DosFile& F) {
  int32_t here = FilePos(svc, F);
  if (here < 0) return -1;
  // The position at the end is the size. Using seekTo rather than Seek leaves buffered text
  // untouched, and the second call restores the old position.
  int32_t size = seekTo(svc, F, 2, 0);
  seekTo(svc, F, 0, here);
  return size;
}

void Seek(Services& svc, DosFile& F, int32_t Pos) {
  seekTo(svc, F, 0, Pos);
  // Buffered bytes belong to the old position, and ReadTextLine would otherwise go on with them.
  F.TextPos = F.TextEnd = 0;
  F.TextEof = false;
}

uint16_t CloseFile(Services& svc, DosFile& F) {
  if (F.IsOpen) {
    pc::Regs r;
    r.ah = 0x3E;
    r.bx = F.Handle;
    r = pc::dosCall(svc.m, r);
    if (r.cf()) NoteError(F, r.ax);
  }
  // Saved before the reset wipes it. After a failed open this still returns the open's error.
  const uint16_t error = F.Error;
  F = DosFile();
  return error;
}

bool EraseFile(Services& svc, const ShortStr& Path) {
  pc::Regs r;
  r.ah = 0x41;
  return PathCall(svc, r, Path);
}

bool RenameFile(Services& svc, const ShortStr& From, const ShortStr& To) {
  pc::FarPtr to = PutName(svc, kXferBuffer, To);  // the read and write buffer is free meanwhile
  pc::Regs r;
  r.ah = 0x56;
  r.es = to.seg;
  r.di = to.off;
  return PathCall(svc, r, From);
}

bool ReadTextLine(Services& svc, DosFile& F, ShortStr& Line) {
  Line = ShortStr();
  int c = peekText(svc, F);
  if (c < 0) return false;
  std::string text;
  while (c >= 0 && c != '\r' && c != '\n') {
    // Characters past the limit are read but dropped, so the next call starts on the next line.
    if (text.size() < size_t(ShortStr::kMax)) text += char(c);
    ++F.TextPos;
    c = peekText(svc, F);
  }
  if (c == '\r') {
    ++F.TextPos;
    // Peeking again may refill the buffer, so a CR LF pair split between two reads still ends just
    // one line.
    c = peekText(svc, F);
  }
  if (c == '\n') ++F.TextPos;
  Line = ShortStr(text);
  return true;
}

void WriteTextStr(Services& svc, DosFile& F, const ShortStr& S) { BlockWrite(svc, F, S.data(), S.length()); }

void WriteTextLine(Services& svc, DosFile& F, const ShortStr& S) {
  ShortStr line = S;
  // Up to 253 characters leave room for CR LF and go out in one write; longer text needs a second
  // one, or the line end would be cut off.
  if (line.length() <= ShortStr::kMax - 2) {
    line.append("\r\n");
    WriteTextStr(svc, F, line);
  } else {
    WriteTextStr(svc, F, S);
    BlockWrite(svc, F, "\r\n", 2);
  }
}

}  // namespace kavelo
