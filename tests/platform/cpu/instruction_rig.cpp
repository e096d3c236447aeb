/*
 * Runs single instruction cases on the emulated machine and reports how the outcome differs from a
 * row's expectation. The constructor loads the case program, builds a directory of its names and
 * points three fault vectors into it. Each run then clears the data area, merges the row's values
 * into filler registers, makes a far call to the case and compares registers, flags and memory.
 * Expected and actual registers share one array layout indexed by Full, so parts such as AH are
 * merged by the same masking on both sides.
 */
#include "tests/platform/cpu/instruction_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/support/real_code.h"

namespace pc::test {

namespace {

// The whole registers a row's parts live in.
enum Full { kEax, kEbx, kEcx, kEdx, kEsi, kEdi, kEbp, kEsp, kDs, kEs, kFs, kGs, kSs, kFullCount };
constexpr const char* kFullNames[] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP",
                                      "ESP", "DS",  "ES",  "FS",  "GS",  "SS"};
// What each register starts with when a row does not set it: no two alike, no byte zero.
constexpr uint32_t kFiller[] = {0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 0xD1D2D3D4, 0x51525354, 0xE1E2E3E4, 0xF1F2F3F4,
                                kStackTop,  kDataSeg,   kDataSeg,   kDataSeg,   kDataSeg,   kDataSeg};

struct Part {
  Full full;
  int shift, bits;
};
// In the order of R.
constexpr Part kParts[] = {
    {kEax, 0, 32}, {kEax, 0, 16}, {kEax, 0, 8},  {kEax, 8, 8},  {kEbx, 0, 32}, {kEbx, 0, 16},
    {kEbx, 0, 8},  {kEbx, 8, 8},  {kEcx, 0, 32}, {kEcx, 0, 16}, {kEcx, 0, 8},  {kEcx, 8, 8},
    {kEdx, 0, 32}, {kEdx, 0, 16}, {kEdx, 0, 8},  {kEdx, 8, 8},  {kEsi, 0, 32}, {kEsi, 0, 16},
    {kEdi, 0, 32}, {kEdi, 0, 16}, {kEbp, 0, 32}, {kEbp, 0, 16}, {kEsp, 0, 32}, {kEsp, 0, 16},
    {kDs, 0, 16},  {kEs, 0, 16},  {kFs, 0, 16},  {kGs, 0, 16},  {kSs, 0, 16},
};
// put() indexes kParts by the value of R, so the table must grow with the enum. This checks the
// count only; the order has to be kept by hand.
static_assert(std::size(kParts) == size_t(R::SS) + 1);

using File = std::array<uint32_t, kFullCount>;

// Replaces one part of a register and keeps the rest: AH = 12h has mask FF00h, so EAX A1A2A3A4
// becomes A1A212A4. Bits of the value beyond the part's width are dropped.
void put(File& f, Set s) {
  const Part& p = kParts[size_t(s.reg)];
  // A full register needs its own case because shifting a 32-bit 1 by 32 is undefined.
  uint32_t mask = p.bits == 32 ? 0xFFFFFFFF : ((1u << p.bits) - 1) << p.shift;
  f[p.full] = (f[p.full] & ~mask) | ((s.value << p.shift) & mask);
}

// The status flags and DF, by name.
struct FlagName {
  const char* name;
  uint16_t bit;
};
constexpr FlagName kFlags[] = {{"CF", 0x0001}, {"PF", 0x0004}, {"AF", 0x0010}, {"ZF", 0x0040},
                               {"SF", 0x0080}, {"OF", 0x0800}, {"DF", 0x0400}};
// The union of the bits in kFlags, 0CD5h. Differences in other bits, such as the interrupt flag,
// are not reported.
constexpr uint16_t kCompared = 0x0001 | 0x0004 | 0x0010 | 0x0040 | 0x0080 | 0x0800 | 0x0400;

// Turns names parted by spaces into bits: "CF ZF" gives 0041h and an empty string 0. An unknown
// name throws, so a misspelt row cannot pass unnoticed.
uint16_t flagsOf(const char* names) {
  std::istringstream in(names);
  uint16_t v = 0;
  for (std::string word; in >> word;) {
    auto it = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const FlagName& f) { return word == f.name; });
    if (it == std::end(kFlags)) throw std::invalid_argument("no flag " + word);
    v |= it->bit;
  }
  return v;
}

std::string flagNames(uint16_t v) {
  std::string s;
  for (const FlagName& f : kFlags)
    if (v & f.bit) s += (s.empty() ? "" : " ") + std::string(f.name);
  return s.empty() ? "none" : s;
}

std::string hex(std::string_view bytes) {
  std::string s;
  // Two digits, a space and the terminator fill this exactly.
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Lowest byte first: 1234h with n = 2 gives the bytes 34 12.
std::string littleEndian(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += char(uint8_t(v >> (8 * i)));
  return s;
}

}  // namespace

std::string w(uint16_t v) { return littleEndian(v, 2); }
std::string d(uint32_t v) { return littleEndian(v, 4); }
std::string q(uint64_t v) { return littleEndian(v, 8); }

InstructionRig::InstructionRig() {
  auto code = ordane::test::readRealProgram("INSTRUCTIONS.BIN");
  m.mem().write(FarPtr(kCodeSeg, 0).linear(), code);
  // The segment's first word holds the directory's offset. An entry is a word offset and a
  // zero-terminated name, so a three-letter name takes 2 + 3 + 1 = 6 bytes; a zero offset ends the
  // list.
  for (uint16_t at = m.mem().rw(FarPtr(kCodeSeg, 0));;) {
    uint16_t offset = m.mem().rw(FarPtr(kCodeSeg, at));
    if (offset == 0) break;
    std::string name = m.mem().readz(FarPtr(kCodeSeg, uint16_t(at + 2)), 64);
    directory_[name] = offset;
    at = uint16_t(at + 2 + name.size() + 1);
  }
  // Divide error, overflow and BOUND go to the program's own handler. This needs the directory
  // filled, since at() throws for a name it lacks.
  for (uint8_t n : {0x00, 0x04, 0x05}) m.setVector(n, at("fault_handler"));
}

// Finds the program's variables, such as case_ss and out_esp, as well as its cases.
FarPtr InstructionRig::at(const std::string& name) const {
  auto it = directory_.find(name);
  if (it == directory_.end()) throw std::invalid_argument("no case " + name + " in INSTRUCTIONS.BIN");
  return FarPtr(kCodeSeg, it->second);
}

std::vector<std::string> InstructionRig::run(const Row& row) {
  Memory& mem = m.mem();
  // Offsets are added to a linear base, so a row can reach past FFFFh into the rest of the 128 KB
  // cleared here.
  const uint32_t data = FarPtr(kDataSeg, 0).linear();
  mem.fill(data, kDataSize, 0);
  for (const Bytes& b : row.memory)
    mem.write(data + b.at, {reinterpret_cast<const uint8_t*>(b.bytes.data()), b.bytes.size()});

  File in;
  std::copy(std::begin(kFiller), std::end(kFiller), in.begin());
  for (Set s : row.in) put(in, s);
  // SS and ESP pass through variables in the case program, both going in and coming back, because
  // the Regs below is given neither.
  mem.ww(at("case_ss"), uint16_t(in[kSs]));
  mem.wd(at("case_esp"), in[kEsp]);

  Regs r;
  r.eax = in[kEax];
  r.ebx = in[kEbx];
  r.ecx = in[kEcx];
  r.edx = in[kEdx];
  r.esi = in[kEsi];
  r.edi = in[kEdi];
  r.ebp = in[kEbp];
  r.ds = uint16_t(in[kDs]);
  r.es = uint16_t(in[kEs]);
  r.fs = uint16_t(in[kFs]);
  r.gs = uint16_t(in[kGs]);
  // Bit 1 of the x86 flags register always reads as 1.
  r.flags = uint16_t(flagsOf(row.flagsIn) | 0x0002);
  m.restoreInterruptFlag(true);  // as a DOS program runs
  m.farCall(at(row.code), r);
  File got = {r.eax,
              r.ebx,
              r.ecx,
              r.edx,
              r.esi,
              r.edi,
              r.ebp,
              mem.rd(at("out_esp")),
              r.ds,
              r.es,
              r.fs,
              r.gs,
              mem.rw(at("out_ss"))};

  File want = in;
  for (Set s : row.out) put(want, s);
  // Zeroing the part on both sides takes it out of the comparison while the rest of its register
  // is still checked.
  for (R reg : row.undefinedRegs) {
    put(want, Set{reg, 0});
    put(got, Set{reg, 0});
  }
  std::vector<std::string> wrong;
  char line[160];
  for (int i = 0; i < kFullCount; ++i) {
    if (got[i] == want[i]) continue;
    std::snprintf(line, sizeof line, "%s is %08X, not %08X", kFullNames[i], got[i], want[i]);
    wrong.push_back(line);
  }
  // Undefined flags leave the mask: "AF" reduces 0CD5h to 0CC5h.
  uint16_t mask = uint16_t(kCompared & ~flagsOf(row.undefined));
  uint16_t wantFlags = flagsOf(row.flags);
  if ((r.flags & mask) != (wantFlags & mask))
    wrong.push_back("flags are " + flagNames(r.flags & mask) + ", not " + flagNames(wantFlags & mask));
  for (const Bytes& b : row.memoryOut) {
    auto span = mem.span(data + b.at, uint32_t(b.bytes.size()));
    std::string bytes(span.begin(), span.end());
    if (bytes == b.bytes) continue;
    std::snprintf(line, sizeof line, "bytes at data+%X are ", b.at);
    wrong.push_back(line + hex(bytes) + ", not " + hex(b.bytes));
  }
  return wrong;
}

// The checks are EXPECTs, so a failing row does not stop those after it. For a row with
// libraryFault the check is reversed: it passes only while differences remain.
void runRows(InstructionRig& rig, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::vector<std::string> wrong = rig.run(row);
    std::string text;
    for (const std::string& s : wrong) text += "\n  " + s;
    if (row.libraryFault) {
      EXPECT_FALSE(wrong.empty()) << row.name << " (" << row.code
                                  << ") now runs as documented: the CPU library's fault is mended, drop its note";
      if (!wrong.empty())
        std::printf("[ note ] %s (%s): the CPU library's known fault: %s%s\n", row.name, row.code, row.libraryFault,
                    text.c_str());
      continue;
    }
    EXPECT_TRUE(wrong.empty()) << row.name << " (" << row.code << "):" << text;
  }
}

}  // namespace pc::test
