// The runtime's calls on processes and memory: exec, exit codes, blocks, vectors, the
// environment, and the kernel's tables.
#include "platform/dos/process.h"
#include "platform/programs/dosrt/dosrt.h"

namespace pc::dosrt {

Status Runtime::exec(std::string_view path, std::string_view tail, uint16_t environment) {
  if (!putPath(s_.path, path)) return failure(doserr::kFileNotFound);
  // The tail's 128 bytes hold the count, 126 characters and the CR; a longer tail is cut, not
  // refused.
  if (tail.size() > 126) tail = tail.substr(0, 126);
  Memory& mem = m_.mem();
  FarPtr text = at(s_.tail);
  // The count leaves out the CR: " /P" is stored as 3, the three characters, 0Dh.
  mem.wb(text, uint8_t(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) mem.wb(text + uint16_t(1 + i), uint8_t(tail[i]));
  mem.wb(text + uint16_t(1 + tail.size()), 0x0D);
  FarPtr block = at(s_.record);
  // The parameter block: environment segment (0 gives the child a copy of the caller's), the tail,
  // then the two FCBs, taken from this program's own PSP.
  mem.ww(block, environment);
  mem.wfar(block + 2, text);
  mem.wfar(block + 6, at(psp::kFcb1));
  mem.wfar(block + 10, at(psp::kFcb2));
  Regs r;
  r.ax = 0x4B00;
  r.ds = psp_;
  r.dx = s_.path;
  r.es = psp_;
  r.bx = s_.record;
  return statusOf(checked(r));
}

ExitStatus Runtime::exitStatus() {
  // DOS gives a child's exit status once, so keep the result. AL is the exit code, AH the way it
  // ended.
  Regs r = callAx(0x4D00);
  return ExitStatus{r.al, r.ah};
}

uint16_t Runtime::currentPsp() { return callAx(0x6200).bx; }

uint16_t Runtime::version() { return callAx(0x3000).ax; }

// On failure the size of the largest free block, which DOS leaves in BX, is lost here; resize
// passes it on in ResizeFailure.
DosResult<uint16_t> Runtime::allocate(uint16_t paragraphs) {
  Regs r;
  r.ah = 0x48;
  r.bx = paragraphs;
  r = call(r);
  if (r.cf()) return failure(r.ax);
  return r.ax;
}

Status Runtime::free(uint16_t segment) {
  Regs r;
  r.ah = 0x49;
  r.es = segment;
  return statusOf(checked(r));
}

Result<void, Runtime::ResizeFailure> Runtime::resize(uint16_t segment, uint16_t paragraphs) {
  Regs r;
  r.ah = 0x4A;
  r.es = segment;
  r.bx = paragraphs;
  r = call(r);
  if (r.cf()) return failure(ResizeFailure{r.ax, r.bx});
  return {};
}

FarPtr Runtime::vector(uint8_t n) {
  Regs r;
  r.ah = 0x35;
  r.al = n;
  r = call(r);
  return FarPtr(r.es, r.bx);
}

void Runtime::setVector(uint8_t n, FarPtr handler) {
  Regs r;
  r.ah = 0x25;
  r.al = n;
  r.ds = handler.seg;
  r.dx = handler.off;
  call(r);
}

FarPtr Runtime::listOfLists() {
  Regs r = callAx(0x5200);
  return FarPtr(r.es, r.bx);
}

DosResult<Runtime::SwappableArea> Runtime::swappableArea() {
  Regs r = callAx(0x5D06);
  if (r.cf()) return failure(r.ax);
  return SwappableArea{FarPtr(r.ds, r.si), r.cx, r.dx};
}

// The paragraphs count from the PSP, which is itself 10h of them.
void Runtime::keepResident(uint8_t code, uint16_t paragraphs) {
  Regs r;
  r.ah = 0x31;
  r.al = code;
  r.dx = paragraphs;
  call(r);
}

void Runtime::exit(uint8_t code) {
  Regs r;
  r.ah = 0x4C;
  r.al = code;
  call(r);
}

std::string Runtime::commandTail() const { return psp::readCommandTail(m_.mem(), at(psp::kCommandTail)); }

uint16_t Runtime::environmentSegment() const { return m_.mem().rw(at(psp::kEnvironment)); }

std::vector<std::string> Runtime::environment() const {
  uint16_t seg = environmentSegment();
  if (seg == 0) return {};
  // An environment that cannot be read looks the same as an empty one.
  return env::readStrings(m_.mem(), seg).value_or(std::vector<std::string>{});
}

// The '=' must stand right after the name, so "PATH" does not match "PATHEXT=...". Case counts,
// and DOS keeps these names in capitals. A variable with nothing after its '=' gives an empty
// string, not nullopt.
std::optional<std::string> Runtime::env(std::string_view name) const {
  for (const std::string& s : environment())
    if (s.size() > name.size() && s[name.size()] == '=' && s.compare(0, name.size(), name) == 0)
      return s.substr(name.size() + 1);
  return std::nullopt;
}

}  // namespace pc::dosrt
