/*
 * Moves text between a buffer in the program's memory and either the screen or a DOS handle. An
 * Assign routine fills the record with four function pointers, and opening, writing, reading and
 * closing then work through them. Assigning leaves Buffer alone, so the caller must set it before
 * WriteTo or ReadLnFrom, which do nothing without one. BufPos counts the bytes waiting to be
 * written or, when reading, marks the next byte, with BufEnd as the limit.
 */
#include "editor/toolkit/text_device.h"

#include <algorithm>
#include <array>

#include "editor/toolkit/line_editor.h"
#include "editor/toolkit/screen.h"
#include "platform/dos/dos_call.h"

namespace kavelo {

namespace {

bool writing(const TextFile& f) { return f.Mode == fmOutput || f.Mode == fmInOut; }

// --- the screen device ----------------------------------------------------------------------

void showByte(Toolkit& tk, uint8_t b) {
  if (!tk.ControlChars) return WriteChar(tk, char(b));
  switch (b) {
    case 0x0A: LineFeed(tk); break;
    // CR and LF each do half of a new line: this one keeps the row, LineFeed the column.
    case 0x0D: MoveCursor(tk, {tk.WindowMin.x, tk.CursorPos.y}); break;
    case 0x08:
      // From the left edge a backspace goes to the right edge of the same row; nothing is erased.
      MoveCursor(tk, {tk.CursorPos.x > tk.WindowMin.x ? uint8_t(tk.CursorPos.x - 1) : tk.WindowMax.x, tk.CursorPos.y});
      break;
    default: WriteChar(tk, char(b));
  }
}

int16_t crtOpen(Toolkit&, TextFile& f) {
  if (f.Appending) f.Mode = fmOutput;
  return 0;
}

int16_t crtTransfer(Toolkit& tk, TextFile& f) {
  pc::Memory& mem = tk.m.mem();
  if (writing(f)) {
    for (uint16_t i = 0; i < f.BufPos; ++i) showByte(tk, mem.rb(f.Buffer + i));
    f.BufPos = 0;
  } else {
    std::array<uint8_t, 255> line{};
    int n = ReadLine(tk, line.data(), std::min<int>(f.BufSize, int(line.size())));
    for (int i = 0; i < n; ++i) mem.wb(f.Buffer + uint16_t(i), line[size_t(i)]);
    f.BufPos = 0;
    f.BufEnd = uint16_t(n);
  }
  return 0;
}

int16_t crtFlush(Toolkit& tk, TextFile& f) {
  if (writing(f)) return crtTransfer(tk, f);
  // Drops what is left of the typed line, so the next read asks for a new one.
  f.BufPos = f.BufEnd;
  return 0;
}

int16_t crtClose(Toolkit&, TextFile& f) {
  f.Mode = fmClosed;
  return 0;
}

// --- a DOS handle ---------------------------------------------------------------------------

int16_t dosOpen(Toolkit&, TextFile& f) {
  if (f.Appending) f.Mode = fmOutput;
  return 0;
}

int16_t dosTransfer(Toolkit& tk, TextFile& f) {
  pc::Regs r;
  r.bx = f.Handle;
  r.ds = f.Buffer.seg;
  r.dx = f.Buffer.off;
  if (writing(f)) {
    r.ah = 0x40;
    r.cx = f.BufPos;
    // DOS takes a write of zero bytes as a request to cut the file off at its current position, so
    // an empty buffer is skipped.
    if (r.cx) r = pc::dosCall(tk.m, r);
    f.BufPos = 0;
  } else {
    r.ah = 0x3F;
    r.cx = f.BufSize;
    r = pc::dosCall(tk.m, r);
    f.BufPos = 0;
    // An error counts as no data, which ReadLnFrom takes as the end of the input.
    f.BufEnd = r.cf() ? 0 : std::min<uint16_t>(r.ax, f.BufSize);
  }
  return 0;
}

int16_t dosFlush(Toolkit& tk, TextFile& f) {
  if (writing(f)) return dosTransfer(tk, f);
  // Unlike the screen device, input keeps its buffer here, as one DOS read may hold several lines.
  return 0;
}

// The standard handles stay open for DOS; only the record is closed.
int16_t dosClose(Toolkit&, TextFile& f) {
  f.Mode = fmClosed;
  return 0;
}

void open(Toolkit& tk, TextFile& f, uint16_t mode, bool appending) {
  if (f.Mode != fmClosed) CloseText(tk, f);
  f.Mode = mode;
  f.Appending = appending;
  f.BufPos = 0;
  f.BufEnd = 0;
  if (f.OpenFunc) f.OpenFunc(tk, f);
}

}  // namespace

void AssignCrtDevice(Toolkit&, TextFile& f) {
  f.Handle = 0xFFFF;
  f.Mode = fmClosed;
  f.BufSize = kTextBufSize;
  f.BufPos = f.BufEnd = 0;
  f.Name = "CRT";
  f.OpenFunc = crtOpen;
  f.InOutFunc = crtTransfer;
  f.FlushFunc = crtFlush;
  f.CloseFunc = crtClose;
}

void AssignDosHandle(TextFile& f, uint16_t handle) {
  f.Handle = handle;
  f.Mode = fmClosed;
  f.BufSize = kTextBufSize;
  f.BufPos = f.BufEnd = 0;
  f.Name = "";
  f.OpenFunc = dosOpen;
  f.InOutFunc = dosTransfer;
  f.FlushFunc = dosFlush;
  f.CloseFunc = dosClose;
}

void ResetText(Toolkit& tk, TextFile& f) { open(tk, f, fmInput, false); }
void RewriteText(Toolkit& tk, TextFile& f) { open(tk, f, fmOutput, false); }
void AppendText(Toolkit& tk, TextFile& f) { open(tk, f, fmInOut, true); }

void CloseText(Toolkit& tk, TextFile& f) {
  if (f.Mode == fmClosed) return;
  // Has to come before CloseFunc, which marks the file closed, so that writing() would be false.
  if (writing(f) && f.BufPos && f.InOutFunc) f.InOutFunc(tk, f);
  if (f.CloseFunc) f.CloseFunc(tk, f);
  f.Mode = fmClosed;
}

void WriteTo(Toolkit& tk, TextFile& f, std::string_view bytes) {
  if (!writing(f) || f.Buffer.isNull() || !f.InOutFunc) return;
  for (char c : bytes) {
    tk.m.mem().wb(f.Buffer + f.BufPos, uint8_t(c));
    // The transfer sets BufPos back to 0. With a 128-byte buffer, 300 bytes go out as 128, 128
    // and, through the flush below, 44.
    if (++f.BufPos >= f.BufSize) f.InOutFunc(tk, f);
  }
  if (f.FlushFunc) f.FlushFunc(tk, f);
}

void WriteLnTo(Toolkit& tk, TextFile& f, std::string_view bytes) {
  std::string line(bytes);
  line += "\r\n";
  WriteTo(tk, f, line);
}

ShortStr ReadLnFrom(Toolkit& tk, TextFile& f) {
  ShortStr s;
  if (f.Mode != fmInput || f.Buffer.isNull() || !f.InOutFunc) return s;
  auto next = [&](bool consume) -> int {
    if (f.BufPos >= f.BufEnd) {
      f.InOutFunc(tk, f);
      if (f.BufPos >= f.BufEnd) return -1;
    }
    int c = tk.m.mem().rb(f.Buffer + f.BufPos);
    if (consume) ++f.BufPos;
    return c;
  };
  for (int c = next(true); c >= 0; c = next(true)) {
    if (c == '\r') {
      // Looks at the next byte without taking it, so that a CR alone also ends the line and the
      // character after it isn't swallowed.
      if (next(false) == '\n') next(true);
      break;
    }
    if (c == '\n') break;
    s += char(c);
  }
  if (f.FlushFunc) f.FlushFunc(tk, f);
  return s;
}

}  // namespace kavelo
