/*
 * Wraps INT 21h functions: a method places its texts in the scratch area of the program's own
 * segment, loads the registers, calls dosCall and turns a DOS failure into an empty or false
 * result. Path calls reuse kPath, while output, file reads and directory queries share kBuffer, so
 * what lies there has to be used or copied before the next such call. Searches keep their state in
 * kDta between findFirst and findNext. The environment is reached through the segment stored in
 * the PSP, which setEnvironment updates when the block moves.
 */
#include "platform/shell/dos_calls.h"

#include <algorithm>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/process.h"

namespace pc::shell {

// At most 127 characters, which with the closing zero byte fill the 128 bytes at kPath.
bool DosCalls::putPath(std::string_view path) {
  if (path.size() >= 128) return false;
  m.mem().writez(FarPtr(psp, kPath), path);
  return true;
}

// Sends the text in pieces of up to 512 bytes: 1300 bytes go out as 512, 512 and 276. A view from
// readPiece already lies at kBuffer; it starts there and fits in one piece, so the copy puts each
// byte back onto itself.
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
    // A failed write drops the rest of the text without telling the caller.
    if (r.cf()) return;
    text.remove_prefix(n);
  }
}

// A path too long for the scratch area and an error from DOS give the same empty result.
std::optional<Regs> DosCalls::pathCall(uint16_t ax, std::string_view path) {
  if (!putPath(path)) return std::nullopt;
  Regs r;
  r.ax = ax;
  r.ds = psp;
  r.dx = kPath;
  r = dosCall(m, r);
  if (r.cf()) return std::nullopt;
  return r;
}

bool DosCalls::fileExists(std::string_view path) {
  auto attr = attributes(path);
  return attr && !(*attr & dosattr::kDirectory);
}

std::optional<std::string> DosCalls::readFile(std::string_view path, size_t limit) {
  auto opened = openRead(path);
  if (!opened) return std::nullopt;
  uint16_t handle = *opened;
  std::string text;
  // A name such as CON.BAT opens a character device, no file: the console would wait for keys.
  Regs info;
  // Function 4400h returns the device information word in DX.
  info.ax = 0x4400;
  info.bx = handle;
  info = dosCall(m, info);
  bool ok = !info.cf() && !(info.dx & dosinfo::kDevice);
  // Reads go by whole buffers, so the text can pass a limit that is no multiple of 512; the resize
  // after the loop trims it.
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
  // Reached on success and on failure alike, so the handle is released before either return.
  close(handle);
  if (!ok) return std::nullopt;
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Function 0Eh reports no error for a bad drive, so 19h is asked which drive is current now. Both
// count from A = 0, so C is 2; the letter must be upper case.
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

// Function 47h returns the path without drive or leading backslash, so "DOS" becomes "C:\DOS" and
// the root's empty string "C:\". If the call fails, the result looks like the root.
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
  // The length byte, 126 characters and the carriage return together fill the 128 bytes at kTail.
  if (tail.size() > 126) tail = tail.substr(0, 126);
  Memory& mem = m.mem();
  mem.wb(FarPtr(psp, kTail), uint8_t(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) mem.wb(FarPtr(psp, uint16_t(kTail + 1 + i)), uint8_t(tail[i]));
  mem.wb(FarPtr(psp, uint16_t(kTail + 1 + tail.size())), 0x0D);
  FarPtr params(psp, kParams);
  // An environment segment of 0 makes DOS give the child a copy of the caller's environment. The
  // far pointers at offsets 2, 6 and 10 name the command tail and the two FCBs.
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
  // Function 4Dh hands over the child's exit code once only, so it is fetched right after the
  // exec.
  w.ah = 0x4D;
  w = dosCall(m, w);
  return ExecOutcome{0, w.al};
}

}  // namespace pc::shell

namespace pc::shell {

std::string DosCalls::readLine() {
  Memory& mem = m.mem();
  FarPtr buf(psp, kLine);
  // Byte 0 is the capacity including the carriage return, so 128 allows 127 characters. DOS puts
  // the count in byte 1 and the text from byte 2 on.
  mem.wb(buf, 128);
  mem.wb(buf + 1, 0);
  Regs r;
  r.ah = 0x0A;
  r.ds = psp;
  r.dx = kLine;
  dosCall(m, r);
  uint8_t n = std::min<uint8_t>(mem.rb(buf + 1), 127);
  std::string line;
  for (uint8_t i = 0; i < n; ++i) line.push_back(char(mem.rb(buf + uint16_t(2 + i))));
  return line;
}

std::optional<uint16_t> DosCalls::attributes(std::string_view path) {
  auto r = pathCall(0x4300, path);
  if (!r) return std::nullopt;
  return r->cx;
}

std::optional<std::string> DosCalls::currentDirectory(char drive) {
  Regs d;
  d.ah = 0x47;
  // Here 0 would mean the current drive and A is 1, so D becomes 4, unlike in selectDrive.
  d.dl = uint8_t(drive - 'A' + 1);
  d.ds = psp;
  d.si = kBuffer;
  m.mem().wb(FarPtr(psp, kBuffer), 0);
  d = dosCall(m, d);
  if (d.cf()) return std::nullopt;
  return std::string(1, drive) + ":\\" + m.mem().readz(FarPtr(psp, kBuffer), 64);
}

bool DosCalls::changeDirectory(std::string_view path) { return pathCall(0x3B00, path).has_value(); }

std::optional<std::string> DosCalls::trueName(std::string_view path) {
  if (!putPath(path)) return std::nullopt;
  Regs r;
  r.ah = 0x60;
  r.ds = psp;
  r.si = kPath;
  r.es = psp;
  r.di = kBuffer;
  r = dosCall(m, r);
  if (r.cf()) return std::nullopt;
  return m.mem().readz(FarPtr(psp, kBuffer), 128);
}

// Multiplies sectors per cluster, free clusters and bytes per sector: 8 * 10000 * 512 is
// 40,960,000. Widening the first factor keeps the whole product in 64 bits. A bad drive shows as
// AX = FFFFh, not as carry.
std::optional<uint64_t> DosCalls::freeBytes(char drive) {
  Regs r;
  r.ah = 0x36;
  r.dl = uint8_t(drive - 'A' + 1);
  r = dosCall(m, r);
  if (r.ax == 0xFFFF) return std::nullopt;
  return uint64_t(r.ax) * r.bx * r.cx;
}

namespace {
DosCalls::Entry entryAt(const Memory& mem, FarPtr dta) {
  DosCalls::Entry e;
  // 13 bytes hold an 8.3 name, its dot and the closing zero.
  e.name = mem.readz(dta + dta::kName, 13);
  e.attributes = mem.rb(dta + dta::kAttribute);
  e.time = mem.rw(dta + dta::kTime);
  e.date = mem.rw(dta + dta::kDate);
  e.size = mem.rd(dta + dta::kSize);
  return e;
}
}  // namespace

// DOS writes the match to the current DTA, so that is pointed at kDta first. A new findFirst
// overwrites the record findNext continues from, so only one search can be under way at a time.
std::optional<DosCalls::Entry> DosCalls::findFirst(std::string_view pattern, uint8_t mask) {
  if (!putPath(pattern)) return std::nullopt;
  Regs d;
  d.ah = 0x1A;
  d.ds = psp;
  d.dx = kDta;
  dosCall(m, d);
  Regs r;
  r.ah = 0x4E;
  r.cx = mask;
  r.ds = psp;
  r.dx = kPath;
  if (dosCall(m, r).cf()) return std::nullopt;
  return entryAt(m.mem(), FarPtr(psp, kDta));
}

std::optional<DosCalls::Entry> DosCalls::findNext() {
  Regs d;
  d.ah = 0x1A;
  d.ds = psp;
  d.dx = kDta;
  dosCall(m, d);
  Regs r;
  r.ah = 0x4F;
  if (dosCall(m, r).cf()) return std::nullopt;
  return entryAt(m.mem(), FarPtr(psp, kDta));
}

std::optional<uint16_t> DosCalls::openRead(std::string_view path) {
  auto r = pathCall(0x3D00, path);
  if (!r) return std::nullopt;
  return r->ax;
}

// The view points into the machine's memory, not at a copy: the next use of kBuffer changes its
// bytes.
std::string_view DosCalls::readPiece(uint16_t handle) {
  Regs r;
  r.ah = 0x3F;
  r.bx = handle;
  r.cx = kBufferSize;
  r.ds = psp;
  r.dx = kBuffer;
  r = dosCall(m, r);
  if (r.cf()) return {};
  auto bytes = m.mem().span(FarPtr(psp, kBuffer).linear(), std::min<uint16_t>(r.ax, kBufferSize));
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void DosCalls::close(uint16_t handle) {
  Regs r;
  r.ah = 0x3E;
  r.bx = handle;
  dosCall(m, r);
}

std::vector<std::string> DosCalls::environment() {
  uint16_t seg = m.mem().rw(FarPtr(psp, psp::kEnvironment));
  if (seg == 0) return {};
  return env::readStrings(m.mem(), seg).value_or(std::vector<std::string>{});
}

// Sizes the block with 256 spare bytes, rounded up to paragraphs: 300 bytes need 35, or 560 bytes.
// It tries to resize the present block and otherwise allocates another.
bool DosCalls::setEnvironment(const std::vector<std::string>& strings) {
  Memory& mem = m.mem();
  uint16_t seg = mem.rw(FarPtr(psp, psp::kEnvironment));
  // Read before anything changes: the program's path sits in the same block behind the strings,
  // and the fill below would wipe it.
  std::string program = seg ? env::programPath(mem, seg) : std::string();
  size_t bytes = env::blockSize(strings, program);
  if (bytes > env::kMaxStrings) return false;
  // Room to grow, as COMMAND.COM keeps its environment larger than its strings.
  uint16_t paragraphs = uint16_t((bytes + 256 + 15) / 16);
  bool fits = false;
  if (seg) {
    Regs r;
    r.ah = 0x4A;
    r.es = seg;
    r.bx = paragraphs;
    fits = !dosCall(m, r).cf();
  }
  if (!fits) {
    Regs a;
    a.ah = 0x48;
    a.bx = paragraphs;
    a = dosCall(m, a);
    if (a.cf()) return false;
    // The old block is freed only once the new one exists, so a failed allocation leaves the old
    // strings in use.
    if (seg) {
      Regs f;
      f.ah = 0x49;
      f.es = seg;
      dosCall(m, f);
    }
    seg = a.ax;
    // The PSP must follow the move, because environment() and the next exec find the block through
    // it.
    mem.ww(FarPtr(psp, psp::kEnvironment), seg);
  }
  mem.fill(uint32_t(seg) << 4, uint32_t(paragraphs) * 16, 0);
  env::write(mem, seg, strings, program);
  return true;
}

}  // namespace pc::shell
