// The DOS functions a real program's start-up and libraries call beside files and processes:
// the InDOS flag's address, the verify flag, the switch character, country information and
// case maps for code page 437, the memory strategy, the extended error, locks, the handle
// count, FCB name parsing, and the answers that say a function is not there (long names).
#include <array>
#include <cctype>
#include <string_view>

#include "platform/dos/layout.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/process_kernel.h"

namespace pc {

using namespace doslayout;

namespace {

// Where the kernel keeps its country data, behind the vector stubs.
constexpr uint16_t kCaseMapStub = 0x110;     // far procedure: AL to upper case
constexpr uint16_t kDbcsTable = 0x120;       // no double-byte ranges: word 0
constexpr uint16_t kUpperTable = 0x130;      // word 128, then the upper case of 80h-FFh
constexpr uint16_t kFileUpperTable = 0x1C0;  // the same, for file names
constexpr uint16_t kCountryInfoSize = 34;

// Code page 437 as MS-DOS's US tables capitalize it: accented letters without a capital of
// their own become the plain letter.
constexpr std::array<uint8_t, 128> kUpper437 = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,  // 80h
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 90h
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // A0h
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,  // B0h
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,  // C0h
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // D0h
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // E0h
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // F0h
};

uint8_t upper437(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
  return c >= 0x80 ? kUpper437[c - 0x80] : c;
}

void fail(Regs& r, uint16_t error) {
  r.ax = error;
  r.setCf(true);
}

// The country information of 38h (and of 65h AL=01h), United States: the date as month, day,
// year, "$" before the amount with 2 digits, "," and "." as separators, "-" and ":" in dates
// and times, a 12-hour clock, the case map routine, "," between list items.
std::array<uint8_t, kCountryInfoSize> countryInfo() {
  std::array<uint8_t, kCountryInfoSize> b{};
  b[0x02] = '$';
  b[0x07] = ',';
  b[0x09] = '.';
  b[0x0B] = '-';
  b[0x0D] = ':';
  b[0x10] = 2;
  FarPtr caseMap(kVectorStubSeg, kCaseMapStub);
  for (int i = 0; i < 4; ++i) b[size_t(0x12 + i)] = uint8_t(caseMap.dword() >> (8 * i));
  b[0x16] = ',';
  return b;
}

// The extended error of 59h: the code DOS keeps, with its class, suggested action and locus.
struct ErrorInfo {
  uint8_t errorClass, action, locus;
};
ErrorInfo infoOf(uint16_t code) {
  switch (code) {
    case doserr::kFileNotFound:
    case doserr::kPathNotFound:
    case doserr::kNoMoreFiles:
    case doserr::kInvalidDrive: return {8, 3, 2};  // not found, ask the user, a block device
    case doserr::kAccessDenied: return {3, 3, 2};  // authorization
    case doserr::kFileExists: return {12, 3, 2};   // already exists
    case doserr::kTooManyOpenFiles: return {1, 4, 1};
    case doserr::kNoMemory:
    case doserr::kChainBroken:
    case doserr::kBadBlock: return {1, 4, 5};  // out of a resource, abort, memory
    case doserr::kInvalidFunction:
    case doserr::kInvalidHandle:
    case doserr::kBadEnvironment:
    case doserr::kBadFormat:
    case doserr::kInvalidAccess: return {7, 4, 1};  // the application's error
    default: return {13, 4, 1};                     // unknown
  }
}

// INT 21h AH=29h: a file name at DS:SI into the FCB at ES:DI, as FCB programs and COMMAND.COM
// parse their arguments. AL's bits: 0 skips a leading separator, 1 keeps the FCB's drive when
// the text names none, 2 its name, 3 its extension.
bool nameTerminator(uint8_t c) {
  return c <= ' ' || std::string_view(".\"/\\[]:|<>+=;,").find(char(c)) != std::string_view::npos;
}

void parseFileName(ProcessKernel& k, Regs& r) {
  Memory& mem = k.m.mem();
  FarPtr src(r.ds, r.si), fcb(r.es, r.di);
  uint8_t options = r.al;
  auto peek = [&](uint16_t ahead = 0) { return mem.rb(src + ahead); };
  auto skipBlanks = [&] {
    while (peek() == ' ' || peek() == '\t') src = src + 1;
  };
  skipBlanks();
  if ((options & 0x01) && std::string_view(":.;,=+").find(char(peek())) != std::string_view::npos) {
    src = src + 1;
    skipBlanks();
  }
  uint8_t result = 0;
  uint8_t letter = uint8_t(std::toupper(peek()));
  if (letter >= 'A' && letter <= 'Z' && peek(1) == ':') {
    uint8_t drive = uint8_t(letter - 'A');
    if (!k.dos.files().resolve(std::string(1, char(letter)) + ":")) result = 0xFF;
    mem.wb(fcb, uint8_t(drive + 1));
    src = src + 2;
  } else if (!(options & 0x02)) {
    mem.wb(fcb, 0);  // the default drive
  }
  // A field of `width` characters at `to`: text up to a terminator, '*' filling it with '?'.
  auto field = [&](FarPtr to, int width, bool keepIfNone) {
    int n = 0;
    bool any = false;
    while (!nameTerminator(peek())) {
      uint8_t c = peek();
      src = src + 1;
      any = true;
      if (n >= width) continue;  // the rest of a long name is passed over
      if (c == '*') {
        while (n < width) mem.wb(to + uint16_t(n++), '?');
        result = result == 0xFF ? result : 1;
        continue;
      }
      if (c == '?' && result != 0xFF) result = 1;
      mem.wb(to + uint16_t(n++), upper437(c));
    }
    if (!any && keepIfNone) return;
    while (n < width) mem.wb(to + uint16_t(n++), ' ');
  };
  field(fcb + 1, 8, options & 0x04);
  if (peek() == '.') {
    src = src + 1;
    field(fcb + 9, 3, false);
  } else if (!(options & 0x08)) {
    for (uint16_t i = 0; i < 3; ++i) mem.wb(fcb + uint16_t(9 + i), ' ');
  }
  r.al = result;
  r.si = src.off;
}

// 67h: the handle table grows into a block of its own, the open handles copied.
void setHandleCount(ProcessKernel& k, Regs& r) {
  Memory& mem = k.m.mem();
  uint16_t psp = k.dos.currentPsp();
  FarPtr base(psp, 0);
  uint16_t count = mem.rw(base + psp::kHandleCount);
  FarPtr table = mem.rfar(base + psp::kHandlePointer);
  if (count == 0 || table.isNull()) {
    count = psp::kHandleTableSize;
    table = base + psp::kHandles;
  }
  if (r.bx <= count) return;  // it has as many already
  auto block = mcb::allocate(mem, kFirstMcbSeg, uint16_t((uint32_t(r.bx) + 15) / 16), psp);
  if (!block) return fail(r, doserr::kNoMemory);
  FarPtr grown(*block, 0);
  mem.fill(grown.linear(), r.bx, 0xFF);
  for (uint16_t i = 0; i < count; ++i) mem.wb(grown + i, mem.rb(table + i));
  mem.ww(base + psp::kHandleCount, r.bx);
  mem.wfar(base + psp::kHandlePointer, grown);
}

// 65h: the extended country information and the capitalization functions.
void countryFunction(ProcessKernel& k, Regs& r) {
  Memory& mem = k.m.mem();
  FarPtr buf(r.es, r.di);
  auto pointerTable = [&](uint8_t id, uint16_t table) {
    if (r.cx < 5) return fail(r, doserr::kInvalidFunction);
    mem.wb(buf, id);
    mem.wfar(buf + 1, FarPtr(kVectorStubSeg, table));
    r.cx = 5;
  };
  switch (r.al) {
    case 0x01: {  // id, size, country, code page, then 38h's information, as far as CX goes
      if (r.cx < 5) return fail(r, doserr::kInvalidFunction);
      std::array<uint8_t, 7 + kCountryInfoSize> all{0x01, 4 + kCountryInfoSize, 0, 1, 0, 437 & 0xFF, 437 >> 8};
      auto info = countryInfo();
      std::copy(info.begin(), info.end(), all.begin() + 7);
      uint16_t n = std::min<uint16_t>(r.cx, uint16_t(all.size()));
      for (uint16_t i = 0; i < n; ++i) mem.wb(buf + i, all[i]);
      r.cx = n;
      return;
    }
    case 0x02: return pointerTable(0x02, kUpperTable);
    case 0x04: return pointerTable(0x04, kFileUpperTable);
    case 0x07: return pointerTable(0x07, kDbcsTable);
    case 0x20: r.dl = upper437(r.dl); return;
    case 0x21:
      for (uint16_t i = 0; i < r.cx; ++i) {
        FarPtr c(r.ds, uint16_t(r.dx + i));
        mem.wb(c, upper437(mem.rb(c)));
      }
      return;
    case 0x22:
      for (FarPtr c(r.ds, r.dx); mem.rb(c) != 0; c = c + 1) mem.wb(c, upper437(mem.rb(c)));
      return;
    case 0x23: {  // yes or no
      uint8_t c = upper437(r.dl);
      r.ax = c == 'Y' ? 1 : c == 'N' ? 0 : 2;
      return;
    }
    default: return fail(r, doserr::kInvalidFunction);
  }
}

}  // namespace

void ProcessKernel::registerSystemFunctions() {
  Memory& mem = m.mem();
  auto& f = functions;

  m.placeEntry(
      FarPtr(kVectorStubSeg, kCaseMapStub), [](Regs& r) { r.al = upper437(r.al); }, 0, EntryKind::Far);
  mem.ww(FarPtr(kVectorStubSeg, kDbcsTable), 0);
  for (uint16_t table : {kUpperTable, kFileUpperTable}) {
    mem.ww(FarPtr(kVectorStubSeg, table), 128);
    for (uint16_t i = 0; i < 128; ++i) mem.wb(FarPtr(kVectorStubSeg, uint16_t(table + 2 + i)), kUpper437[i]);
  }

  f[0x0D] = [](Regs&) {};  // disk reset: DOS writes through, nothing is buffered
  f[0x29] = [this](Regs& r) { parseFileName(*this, r); };
  f[0x2E] = [this](Regs& r) { verify = r.al & 1; };
  f[0x54] = [this](Regs& r) { r.al = verify ? 1 : 0; };
  f[0x34] = [](Regs& r) {  // the InDOS flag, with the critical error flag in the byte before it
    r.es = kSdaSeg;
    r.bx = sda::kInDos;
  };
  f[0x37] = [](Regs& r) {
    if (r.al == 0) {
      r.dl = '/';
    } else if (r.al == 2) {
      r.dl = 0xFF;  // devices are reached without \DEV
    } else if (r.al != 1 && r.al != 3) {
      fail(r, doserr::kInvalidFunction);
    }
  };
  f[0x38] = [&mem](Regs& r) {
    if (r.dx == 0xFFFF) return;  // setting the country: there is only one
    auto info = countryInfo();
    for (uint16_t i = 0; i < kCountryInfoSize; ++i) mem.wb(FarPtr(r.ds, uint16_t(r.dx + i)), info[i]);
    r.bx = 1;
  };
  f[0x58] = [this](Regs& r) {
    switch (r.al) {
      case 0x00: r.ax = strategy; break;
      case 0x01: strategy = uint8_t(r.bl); break;  // blocks are still taken first fit
      case 0x02: r.al = 0; break;                  // no upper memory linked: there is none
      case 0x03: break;
      default: fail(r, doserr::kInvalidFunction); break;
    }
  };
  f[0x59] = [this, &mem](Regs& r) {
    uint16_t code = mem.rw(sda(sda::kExtendedError));
    ErrorInfo info = infoOf(code);
    r.ax = code;
    r.bh = info.errorClass;
    r.bl = info.action;
    r.ch = info.locus;
  };
  f[0x5C] = [this](Regs& r) {  // locks: one program at a time, nothing to keep out
    if (r.al > 1) return fail(r, doserr::kInvalidFunction);
    Regs q;
    q.ax = 0x4400;
    q.bx = r.bx;
    functions[0x44](q);
    if (q.cf()) fail(r, q.ax);
  };
  f[0x63] = [](Regs& r) {
    if (r.al != 0) return fail(r, doserr::kInvalidFunction);
    r.ds = kVectorStubSeg;
    r.si = kDbcsTable;
    r.al = 0;
  };
  f[0x65] = [this](Regs& r) { countryFunction(*this, r); };
  f[0x66] = [](Regs& r) {
    if (r.al == 0x01) {
      r.bx = r.dx = 437;
    } else if (r.al != 0x02 || r.bx != 437) {
      fail(r, r.al == 0x02 ? uint16_t(2) : doserr::kInvalidFunction);
    }
  };
  f[0x67] = [this](Regs& r) { setHandleCount(*this, r); };
  f[0x71] = [](Regs& r) {  // long file names: not supported, as plain DOS answers
    r.ax = 0x7100;
    r.setCf(true);
  };
}

}  // namespace pc
