#include "editor/services/dos_services.h"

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
  uint8_t len = 0;
  while (len < 12 && mem.rb(dta + uint16_t(kName + len)) != 0) ++len;
  for (int i = len - 1; i >= 0; --i) mem.wb(dta + uint16_t(kName + 1 + i), mem.rb(dta + uint16_t(kName + i)));
  mem.wb(dta + kName, len);
  for (int i = 0; i < kSearchSize; ++i) F.Fill[size_t(i)] = mem.rb(dta + uint16_t(i));
  F.Attr = mem.rb(dta + kAttribute);
  F.Time = mem.rw(dta + kTime);
  F.Date = mem.rw(dta + kDate);
  F.Size = mem.rd(dta + kSize);
  std::string name;
  for (int i = 0; i < len; ++i) name += char(mem.rb(dta + uint16_t(kName + 1 + i)));
  F.Name = ShortStr(name);
}

void putRecord(Services& svc, pc::FarPtr dta, const FindRec& F) {
  using namespace pc::dta;
  pc::Memory& mem = svc.m.mem();
  for (int i = 0; i < kSearchSize; ++i) mem.wb(dta + uint16_t(i), F.Fill[size_t(i)]);
  mem.wb(dta + kAttribute, F.Attr);
  mem.ww(dta + kTime, F.Time);
  mem.ww(dta + kDate, F.Date);
  mem.wd(dta + kSize, F.Size);
  int len = std::min(F.Name.length(), 12);
  mem.wb(dta + kName, uint8_t(len));
  for (int i = 0; i < 12; ++i) mem.wb(dta + uint16_t(kName + 1 + i), i < len ? uint8_t(F.Name.at(i + 1)) : 0);
}

void search(Services& svc, uint16_t dtaOffset, pc::Regs r, FindRec& F) {
  pc::FarPtr dta = Xfer(svc, dtaOffset);
  pc::Regs setDta;
  setDta.ah = 0x1A;
  setDta.ds = dta.seg;
  setDta.dx = dta.off;
  pc::dosCall(svc.m, setDta);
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
  ShortStr rest = UpperCase(S), result;
  while (!rest.empty()) {
    ShortStr part = TakeField("\\", rest);
    if (part == ".") continue;
    if (part == "..") {
      if (uint8_t p = LastPos("\\", result)) result.truncate(p - 1);
      continue;
    }
    if (!result.empty() && result.last() != '\\') result += '\\';
    result += part;
  }
  return result;
}

// The environment block's strings, each given to `visit` with its offset and length; stops
// when `visit` returns true. The block is at most 32 KiB; a block without its end stops there.
constexpr uint32_t kEnvLimit = 0x8000;

template <typename Visit>
uint32_t walkEnvironment(Services& svc, Visit visit) {
  pc::Memory& mem = svc.m.mem();
  uint16_t seg = mem.rw(pc::FarPtr(svc.Psp, pc::psp::kEnvironment));
  if (seg == 0) return kEnvLimit;  // no environment block
  uint32_t base = uint32_t(seg) << 4, off = 0;
  while (off < kEnvLimit && base + off < pc::kMemorySize && mem.rb(base + off) != 0) {
    uint32_t len = 0;
    while (off + len < kEnvLimit && base + off + len < pc::kMemorySize && mem.rb(base + off + len) != 0) ++len;
    if (visit(base + off, len)) break;
    off += len + 1;
  }
  return off;  // the offset of the terminating zero byte
}

ShortStr readText(Services& svc, uint32_t linear, uint32_t len) {
  std::string s;
  for (uint32_t i = 0; i < len && i < uint32_t(ShortStr::kMax); ++i) s += char(svc.m.mem().rb(linear + i));
  return ShortStr(s);
}

ShortStr programPath(Services& svc) {
  uint32_t end = walkEnvironment(svc, [](uint32_t, uint32_t) { return false; });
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
  walkEnvironment(svc, [&](uint32_t, uint32_t) {
    ++n;
    return false;
  });
  return n;
}

ShortStr EnvString(Services& svc, uint16_t N) {
  ShortStr result;
  uint16_t i = 0;
  walkEnvironment(svc, [&](uint32_t at, uint32_t len) {
    if (++i != N) return false;
    result = readText(svc, at, len);
    return true;
  });
  return result;
}

ShortStr GetEnv(Services& svc, const ShortStr& Name) {
  ShortStr result;
  pc::Memory& mem = svc.m.mem();
  walkEnvironment(svc, [&](uint32_t at, uint32_t len) {
    uint32_t n = uint32_t(Name.length());
    if (len < n + 1 || mem.rb(at + n) != '=') return false;
    for (uint32_t i = 0; i < n; ++i)
      if (mem.rb(at + i) != Name.byteAt(int(i + 1))) return false;
    result = readText(svc, at + n + 1, len - n - 1);
    return true;
  });
  return result;
}

}  // namespace kavelo
