#include "platform/shell/dos_calls.h"

#include <algorithm>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"

namespace pc::shell {

bool DosCalls::putPath(std::string_view path) {
  if (path.size() >= 128) return false;
  m.mem().writez(FarPtr(psp, kPath), path);
  return true;
}

void DosCalls::write(std::string_view text) {
  while (!text.empty()) {
    size_t n = std::min<size_t>(text.size(), kBufferSize);
    for (size_t i = 0; i < n; ++i) m.mem().wb(FarPtr(psp, uint16_t(kBuffer + i)), uint8_t(text[i]));
    Regs r;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(n);
    r.ds = psp;
    r.dx = kBuffer;
    r = dosCall(m, r);
    if (r.cf()) return;
    text.remove_prefix(n);
  }
}

bool DosCalls::fileExists(std::string_view path) {
  if (!putPath(path)) return false;
  Regs r;
  r.ax = 0x4300;
  r.ds = psp;
  r.dx = kPath;
  r = dosCall(m, r);
  return !r.cf() && !(r.cx & dosattr::kDirectory);
}

std::optional<std::string> DosCalls::readFile(std::string_view path, size_t limit) {
  if (!putPath(path)) return std::nullopt;
  Regs r;
  r.ax = 0x3D00;
  r.ds = psp;
  r.dx = kPath;
  r = dosCall(m, r);
  if (r.cf()) return std::nullopt;
  uint16_t handle = r.ax;
  std::string text;
  // A name such as CON.BAT opens a character device, no file: the console would wait for keys.
  Regs info;
  info.ax = 0x4400;
  info.bx = handle;
  info = dosCall(m, info);
  bool ok = !info.cf() && !(info.dx & dosinfo::kDevice);
  while (ok && text.size() < limit) {
    Regs rd;
    rd.ah = 0x3F;
    rd.bx = handle;
    rd.cx = kBufferSize;
    rd.ds = psp;
    rd.dx = kBuffer;
    rd = dosCall(m, rd);
    if (rd.cf()) {
      ok = false;
      break;
    }
    uint16_t got = std::min<uint16_t>(rd.ax, kBufferSize);
    if (got == 0) break;
    for (uint16_t i = 0; i < got; ++i) text.push_back(char(m.mem().rb(FarPtr(psp, uint16_t(kBuffer + i)))));
  }
  Regs cl;
  cl.ah = 0x3E;
  cl.bx = handle;
  dosCall(m, cl);
  if (!ok) return std::nullopt;
  if (text.size() > limit) text.resize(limit);
  return text;
}

bool DosCalls::selectDrive(char letter) {
  Regs r;
  r.ah = 0x0E;
  r.dl = uint8_t(letter - 'A');
  dosCall(m, r);
  Regs q;
  q.ah = 0x19;
  q = dosCall(m, q);
  return q.al == uint8_t(letter - 'A');
}

std::string DosCalls::currentDirectory() {
  Regs r;
  r.ah = 0x19;
  r = dosCall(m, r);
  char drive = char('A' + (r.al & 0x1F));
  Regs d;
  d.ah = 0x47;
  d.dl = 0;
  d.ds = psp;
  d.si = kBuffer;
  m.mem().wb(FarPtr(psp, kBuffer), 0);
  d = dosCall(m, d);
  std::string dir = d.cf() ? std::string() : m.mem().readz(FarPtr(psp, kBuffer), 64);
  return std::string(1, drive) + ":\\" + dir;
}

DosCalls::ExecOutcome DosCalls::exec(std::string_view path, std::string_view tail) {
  if (!putPath(path)) return ExecOutcome{2, 0};
  if (tail.size() > 126) tail = tail.substr(0, 126);
  Memory& mem = m.mem();
  mem.wb(FarPtr(psp, kTail), uint8_t(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) mem.wb(FarPtr(psp, uint16_t(kTail + 1 + i)), uint8_t(tail[i]));
  mem.wb(FarPtr(psp, uint16_t(kTail + 1 + tail.size())), 0x0D);
  FarPtr params(psp, kParams);
  mem.ww(params, 0);
  mem.wfar(params + 2, FarPtr(psp, kTail));
  mem.wfar(params + 6, FarPtr(psp, psp::kFcb1));
  mem.wfar(params + 10, FarPtr(psp, psp::kFcb2));
  Regs r;
  r.ax = 0x4B00;
  r.ds = psp;
  r.dx = kPath;
  r.es = psp;
  r.bx = kParams;
  r = dosCall(m, r);
  if (r.cf()) return ExecOutcome{r.ax, 0};
  Regs w;
  w.ah = 0x4D;
  w = dosCall(m, w);
  return ExecOutcome{0, w.al};
}

}  // namespace pc::shell
