#include "editor/services/dos_services.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "editor/runtime.h"
#include "editor/services/dos_call.h"
#include "editor/services/strings.h"

namespace kavelo {

using dos::PutName;
using dos::Xfer;

namespace {

// Existence probes search with a DTA of their own, so that a walk with FindFirst/FindNext that
// tests names on the way keeps its record where it is.
constexpr uint16_t kXferProbeDta = 0x040;

// Fills F from the DTA after a successful search, converting the zero-terminated name into a
// length-prefixed text in place first.
void takeFound(Services& svc, pc::FarPtr dta, FindRec& F) {
  using namespace pc::dta;
  pc::Memory& mem = svc.m.mem();
  std::array<uint8_t, kRecordSize> rec;
  mem.read(dta.linear(), rec);
  uint8_t len = 0;
  while (len < 12 && rec[kName + len] != 0) ++len;
  std::memmove(&rec[kName + 1], &rec[kName], len);
  rec[kName] = len;
  mem.write(dta.linear() + kName, std::span<const uint8_t>(&rec[kName], len + 1u));
  std::copy_n(rec.begin(), kSearchSize, F.Fill.begin());
  F.Attr = rec[kAttribute];
  F.Time = uint16_t(rec[kTime] | rec[kTime + 1] << 8);
  F.Date = uint16_t(rec[kDate] | rec[kDate + 1] << 8);
  F.Size = uint32_t(rec[kSize]) | uint32_t(rec[kSize + 1]) << 8 | uint32_t(rec[kSize + 2]) << 16 |
           uint32_t(rec[kSize + 3]) << 24;
  F.Name.assign(std::string_view(reinterpret_cast<const char*>(&rec[kName + 1]), len));
}

void putRecord(Services& svc, pc::FarPtr dta, const FindRec& F) {
  using namespace pc::dta;
  std::array<uint8_t, kRecordSize> rec{};
  std::copy(F.Fill.begin(), F.Fill.end(), rec.begin());
  rec[kAttribute] = F.Attr;
  rec[kTime] = uint8_t(F.Time);
  rec[kTime + 1] = uint8_t(F.Time >> 8);
  rec[kDate] = uint8_t(F.Date);
  rec[kDate + 1] = uint8_t(F.Date >> 8);
  for (int i = 0; i < 4; ++i) rec[kSize + i] = uint8_t(F.Size >> (8 * i));
  const int len = std::min(F.Name.length(), 12);
  rec[kName] = uint8_t(len);
  std::memcpy(&rec[kName + 1], F.Name.data(), size_t(len));
  svc.m.mem().write(dta.linear(), rec);
}

void search(Services& svc, uint16_t dtaOffset, pc::Regs r, FindRec& F) {
  pc::FarPtr dta = Xfer(svc, dtaOffset);
  if (svc.DtaOffset != dtaOffset) {
    pc::Regs setDta;
    setDta.ah = 0x1A;
    setDta.ds = dta.seg;
    setDta.dx = dta.off;
    pc::dosCall(svc.m, setDta);
    svc.DtaOffset = dtaOffset;
  }
  r = pc::dosCall(svc.m, r);
  if (r.cf()) {
    svc.DosError = pc::doserr::kNoMoreFiles;
    F.Name = ShortStr();
    return;
  }
  svc.DosError = 0;
  takeFound(svc, dta, F);
}

void findFirstAt(Services& svc, uint16_t dtaOffset, const ShortStr& Pattern, uint16_t Attr, FindRec& F) {
  pc::FarPtr name = PutName(svc, kXferPath, Pattern);
  pc::Regs r;
  r.ah = 0x4E;
  r.cx = Attr;
  r.ds = name.seg;
  r.dx = name.off;
  search(svc, dtaOffset, r, F);
}

// The first entry matching a name, for the existence tests; DosError is left as it was.
bool probe(Services& svc, const ShortStr& name, FindRec& F) {
  uint16_t saved = svc.DosError;
  findFirstAt(svc, kXferProbeDta, name, faAnyFile, F);
  bool found = svc.DosError == 0;
  svc.DosError = saved;
  return found;
}

bool hasWildcards(const ShortStr& S) { return PosFrom("*", S, 1) || PosFrom("?", S, 1); }

ShortStr dirWithBackslash(Services& svc, uint8_t drive, char letter) {
  ShortStr dir = CurrentDir(svc, drive);
  if (dir.empty()) dir = ShortStr(letter) + ":\\";  // drive not ready: its root stands in
  return AddBackslash(dir);
}

// The last step of ExpandPath, on the full path: upper case, "." and ".." resolved part by part.
ShortStr resolveParts(const ShortStr& S) {
  std::string_view rest = S.view();
  char out[ShortStr::kMax];
  size_t n = 0;
  auto append = [&](std::string_view t) {
    const size_t k = std::min(t.size(), sizeof out - n);
    std::memcpy(out + n, t.data(), k);
    n += k;
  };
  while (!rest.empty()) {
    const size_t end = rest.find('\\');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part == ".") continue;
    if (part == "..") {
      const size_t last = std::string_view(out, n).rfind('\\');
      if (last != std::string_view::npos) n = last;
      continue;
    }
    if (n > 0 && out[n - 1] != '\\') append("\\");
    append(part);
  }
  UpperCaseInPlace(out, n);  // "." and ".." have no letters: upper case after them is the same
  return ShortStr(std::string_view(out, n));
}

// The environment block's strings, each given to `visit` with its offset and length; stops
// when `visit` returns true. The block is at most 32 KiB; a block without its end stops there.
constexpr uint32_t kEnvLimit = 0x8000;

// The environment block as far as it can reach: up to kEnvLimit bytes, within memory.
std::string_view environmentBytes(Services& svc) {
  const pc::Memory& mem = svc.m.mem();
  uint16_t seg = mem.rw(pc::FarPtr(svc.Psp, pc::psp::kEnvironment));
  if (seg == 0) return {};
  const uint32_t base = uint32_t(seg) << 4;
  if (base >= pc::kMemorySize) return {};
  const std::span<const uint8_t> bytes = mem.span(base, std::min(kEnvLimit, pc::kMemorySize - base));
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <typename Visit>
uint32_t walkEnvironment(Services& svc, Visit visit) {
  const pc::Memory& mem = svc.m.mem();
  uint16_t seg = mem.rw(pc::FarPtr(svc.Psp, pc::psp::kEnvironment));
  if (seg == 0) return kEnvLimit;  // no environment block
  const uint32_t base = uint32_t(seg) << 4;
  const std::string_view env = environmentBytes(svc);
  uint32_t off = 0;
  while (off < env.size() && env[off] != 0) {
    const void* end = std::memchr(env.data() + off, 0, env.size() - off);
    const uint32_t len =
        end ? uint32_t(static_cast<const char*>(end) - (env.data() + off)) : uint32_t(env.size() - off);
    if (visit(base + off, env.substr(off, len))) break;
    off += len + 1;
  }
  return off;  // the offset of the terminating zero byte
}

ShortStr readText(Services& svc, uint32_t linear, uint32_t len) {
  const std::span<const uint8_t> bytes = svc.m.mem().span(linear, std::min(len, uint32_t(ShortStr::kMax)));
  return ShortStr(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ShortStr programPath(Services& svc) {
  uint32_t end = walkEnvironment(svc, [](uint32_t, std::string_view) { return false; });
  pc::Memory& mem = svc.m.mem();
  uint32_t base = uint32_t(mem.rw(pc::FarPtr(svc.Psp, pc::psp::kEnvironment))) << 4;
  uint32_t at = base + end + 1;  // past the empty string, the word count, then the path
  if (end >= kEnvLimit || at + 2 >= pc::kMemorySize || mem.rw(at) == 0) return {};
  at += 2;
  uint32_t len = 0;
  while (len < uint32_t(ShortStr::kMax) && at + len < pc::kMemorySize && mem.rb(at + len) != 0) ++len;
  return readText(svc, at, len);
}

}  // namespace

void StartDosServices(Services& svc) {
  svc.DosError = 0;
  uint16_t v = DosVersion(svc);
  if (v != 0xFFFF && (v & 0xFF) < 4) {
    ShortStr line = "This program requires " + VersionText(4) + "+. Your version " + "says it is " + VersionText(v);
    line.append("\r\n");
    pc::FarPtr buf = Xfer(svc, kXferBuffer);
    for (int i = 1; i <= line.length(); ++i) svc.m.mem().wb(buf + uint16_t(i - 1), line.byteAt(i));
    pc::Regs r;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(line.length());
    r.ds = buf.seg;
    r.dx = buf.off;
    pc::dosCall(svc.m, r);
    Halt(svc.m, 1);
  }
  SaveRunVectors(svc);
}

uint16_t DosVersion(Services& svc) {
  pc::Regs r;
  r.ax = 0x3000;
  return pc::dosCall(svc.m, r).ax;
}

ShortStr VersionText(uint16_t V) {
  ShortStr minor = IntToStr(V >> 8);
  while (minor.length() < 2) minor.insert("0", 1);
  return "DOS " + IntToStr(V & 0xFF) + "." + minor;
}

uint8_t CurrentDrive(Services& svc) {
  pc::Regs r;
  r.ah = 0x19;
  return uint8_t(pc::dosCall(svc.m, r).al + 1);
}

pc::FarPtr GetIntVec(Services& svc, uint8_t IntNo) { return pc::dosGetVector(svc.m, IntNo); }

void SetIntVec(Services& svc, uint8_t IntNo, pc::FarPtr Vector) { pc::dosSetVector(svc.m, IntNo, Vector); }

void SaveRunVectors(Services& svc) {
  for (size_t i = 0; i < RunVectors.size(); ++i) svc.RunVectorTable[i] = GetIntVec(svc, RunVectors[i]);
}

void SwapRunVectors(Services& svc) {
  for (size_t i = 0; i < RunVectors.size(); ++i) {
    pc::FarPtr current = GetIntVec(svc, RunVectors[i]);
    if (!(current == svc.RunVectorTable[i])) SetIntVec(svc, RunVectors[i], svc.RunVectorTable[i]);
    svc.RunVectorTable[i] = current;
  }
}

void RunProgram(Services& svc, const ShortStr& Path, const ShortStr& CmdLine) {
  pc::Memory& mem = svc.m.mem();
  ShortStr name = Path;
  if (name.length() == ShortStr::kMax) name.truncate(ShortStr::kMax - 1);
  pc::FarPtr path = PutName(svc, kXferPath, name);

  // The count covers the carriage return and the zero byte; it is kept within a byte.
  pc::FarPtr tail = Xfer(svc, kXferTail);
  mem.wb(tail, uint8_t(std::min(CmdLine.length() + 2, 255)));
  for (int i = 1; i <= CmdLine.length(); ++i) mem.wb(tail + uint16_t(i), CmdLine.byteAt(i));
  mem.wb(tail + uint16_t(CmdLine.length() + 1), 0x0D);
  mem.wb(tail + uint16_t(CmdLine.length() + 2), 0x00);

  pc::FarPtr params = Xfer(svc, kXferParams);
  mem.ww(params, 0);
  mem.wfar(params + 2, tail);
  mem.wfar(params + 6, pc::FarPtr());
  mem.wfar(params + 10, pc::FarPtr());

  // The registers of the call are this routine's own, so the stack pointer and segment that
  // the 16-bit program saves around 4B00h are untouched here.
  pc::Regs r;
  r.ax = 0x4B00;
  r.ds = path.seg;
  r.dx = path.off;
  r.es = params.seg;
  r.bx = params.off;
  r = pc::dosCall(svc.m, r);
  svc.DosError = r.cf() ? r.ax : 0;
  svc.DtaOffset = Services::kNoDta;  // the child had a DTA of its own
}

void FindFirst(Services& svc, const ShortStr& Pattern, uint16_t Attr, FindRec& F) {
  findFirstAt(svc, kXferDta, Pattern, Attr, F);
}

void FindNext(Services& svc, FindRec& F) {
  putRecord(svc, Xfer(svc, kXferDta), F);
  pc::Regs r;
  r.ah = 0x4F;
  search(svc, kXferDta, r, F);
}

bool FileExists(Services& svc, const ShortStr& S) {
  FindRec f;
  return probe(svc, ExpandPath(svc, S), f) && !(f.Attr & faDirectory);
}

bool DirExists(Services& svc, const ShortStr& S) {
  ShortStr path = ExpandPath(svc, AddBackslash(S));
  if (hasWildcards(path)) return false;
  if (path.length() == 2 && path.at(2) == ':') {
    uint8_t drive = uint8_t(path.byteAt(1) >= 'A' && path.byteAt(1) <= 'Z' ? path.byteAt(1) - 'A' + 1 : 0xFF);
    return drive != 0xFF && !CurrentDir(svc, drive).empty();
  }
  FindRec f;
  return probe(svc, path, f) && (f.Attr & faDirectory);
}

ShortStr CurrentDir(Services& svc, uint8_t Drive) {
  uint8_t drive = Drive ? Drive : CurrentDrive(svc);
  pc::FarPtr buf = Xfer(svc, kXferDir);
  pc::Regs r;
  r.ah = 0x47;
  r.dl = Drive;
  r.ds = buf.seg;
  r.si = buf.off;
  r = pc::dosCall(svc.m, r);
  if (r.cf()) return {};
  return ShortStr(char('A' + drive - 1)) + ":\\" + ShortStr(svc.m.mem().readz(buf, 64));
}

ShortStr ExpandPath(Services& svc, const ShortStr& S) {
  if (S.empty()) return CurrentDir(svc, 0);
  ShortStr full;
  if (S.at(1) == '\\') {
    full = ShortStr(char('A' + CurrentDrive(svc) - 1)) + ":" + S;
  } else if (S.at(2) != ':') {
    // Also for names of one or two characters, which would otherwise stay relative.
    full = dirWithBackslash(svc, 0, char('A' + CurrentDrive(svc) - 1)) + S;
  } else if (S.length() == 2 || S.at(3) != '\\') {
    // A drive alone, or a drive and a relative name (of any length).
    char letter = UpperCase(S.left(1)).at(1);
    uint8_t drive = uint8_t(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0xFF);
    full = (drive == 0xFF ? AddBackslash(S.left(2)) : dirWithBackslash(svc, drive, letter)) + S.copy(3, ShortStr::kMax);
  } else {
    full = S;
  }
  return resolveParts(full);
}

ShortStr ExpandDir(Services& svc, const ShortStr& S) { return AddBackslash(ExpandPath(svc, S)); }

ShortStr AddBackslash(const ShortStr& S) { return S.last() == '\\' ? S : S + "\\"; }

ShortStr StripBackslash(const ShortStr& S) {
  ShortStr r = S;
  if (r.last() == '\\') r.truncate(r.length() - 1);
  return r;
}

ShortStr FileExtension(const ShortStr& S) {
  uint8_t p = LastPos(".", S);
  if (p == 0 || S.length() - p > 3) return {};
  return UpperCase(S.copy(p + 1, 3));
}

ShortStr ProgramFileName(Services& svc) {
  ShortStr path = programPath(svc);
  uint8_t p = LastPos("\\", path);
  return p ? path.copy(p + 1, ShortStr::kMax) : ShortStr();
}

ShortStr ProgramBaseName(Services& svc) {
  ShortStr name = ProgramFileName(svc);
  uint8_t p = LastPos(".", name);
  return p ? name.left(p - 1) : ShortStr();
}

ShortStr ProgramDir(Services& svc) {
  ShortStr path = programPath(svc);
  return path.left(LastPos("\\", path));
}

uint16_t EnvCount(Services& svc) {
  uint16_t n = 0;
  walkEnvironment(svc, [&](uint32_t, std::string_view) {
    ++n;
    return false;
  });
  return n;
}

ShortStr EnvString(Services& svc, uint16_t N) {
  ShortStr result;
  uint16_t i = 0;
  walkEnvironment(svc, [&](uint32_t, std::string_view text) {
    if (++i != N) return false;
    result = ShortStr(text);
    return true;
  });
  return result;
}

ShortStr GetEnv(Services& svc, const ShortStr& Name) {
  ShortStr result;
  walkEnvironment(svc, [&](uint32_t, std::string_view text) {
    const size_t n = size_t(Name.length());
    if (text.size() < n + 1 || text[n] != '=' || text.substr(0, n) != Name.view()) return false;
    result = ShortStr(text.substr(n + 1));
    return true;
  });
  return result;
}

}  // namespace kavelo
