// DOS's loader of real programs on any bytes as a program file. The image functions alone: the
// plan for the bytes, and the load module placed in memory, which writes nothing outside the
// module and refuses a limit it does not fit. Then DOS itself: the file as C:\P.COM (an MZ image
// loads as an .EXE whatever its name) loaded by AX=4B01h, which runs none of its code: a load
// error is the one the plan gives, or 8 when memory is short; a load writes nothing outside the
// program's new blocks but the caller's parameter block, the module is where DOS says, as in the
// file, and the entry point lies in the program's block. The program is then ended by 4Ch,
// which gives back all its memory.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/exec_image.h"
#include "platform/dos/memory_blocks.h"
#include "tests/support/test_program.h"

namespace {

using pc::FarPtr;
using pc::Memory;

// The file's bytes that no relocation touches, by their offset in the load module.
std::vector<bool> unrelocated(const pc::image::Plan& p) {
  std::vector<bool> plain(p.moduleSize, true);
  for (const pc::image::Relocation& r : p.relocations) {
    uint32_t at = uint32_t(r.segment) * 16 + r.offset;
    plain[at] = plain[at + 1] = false;
  }
  return plain;
}

// The module at `start` as in the file, but for the relocated words and the word at `skipped`.
void checkModuleAt(const Memory& mem, uint32_t start, const pc::image::Plan& p, std::span<const uint8_t> file,
                   uint32_t skipped = ~0u) {
  std::vector<bool> plain = unrelocated(p);
  for (uint32_t i = 0; i < p.moduleSize; ++i)
    if (plain[i] && start + i != skipped && start + i != skipped + 1)
      fuzz::check(mem.rb(start + i) == file[p.moduleOffset + i], "the load module is the file's");
}

void checkPlan(std::span<const uint8_t> file, const pc::Result<pc::image::Plan, uint16_t>& plan) {
  bool exe = pc::image::isExe(file);
  if (!plan) {
    fuzz::check(plan.error() == pc::doserr::kBadFormat || plan.error() == pc::doserr::kNoMemory,
                "a bad image is error 11, one too large error 8");
    fuzz::check(exe || file.size() > pc::image::kMaxComSize, "a .COM image fails only for its size");
    return;
  }
  const pc::image::Plan& p = *plan;
  fuzz::check(p.exe == exe, "an image is an .EXE by its signature");
  fuzz::check(p.moduleOffset + uint64_t(p.moduleSize) <= file.size(), "the load module lies in the file");
  if (!exe) {
    fuzz::check(p.moduleOffset == 0 && p.moduleSize == file.size() && p.ip == 0x100, "a .COM image is all module");
    return;
  }
  fuzz::check(p.moduleOffset >= pc::image::mz::kHeaderSize, "the load module follows the header's fields");
  fuzz::check(uint32_t(p.cs) * 16 + p.ip < p.moduleSize, "the entry point lies in the module");
  for (const pc::image::Relocation& r : p.relocations)
    fuzz::check(uint32_t(r.segment) * 16 + r.offset + 2 <= p.moduleSize, "a relocation's word lies in the module");
}

// image::place alone, into memory of its own, where every write is noted.
void checkPlace(std::span<const uint8_t> file, const pc::image::Plan& p) {
  static std::unique_ptr<Memory> mem = [] {
    auto m = std::make_unique<Memory>();
    m->trackWrites();
    return m;
  }();
  constexpr uint16_t kLoadSeg = 0x1000;
  const uint32_t start = FarPtr(kLoadSeg, 0).linear();
  mem->takeWrites([](uint32_t, uint32_t) {});
  if (p.moduleParagraphs() > 0) {
    auto refused = pc::image::place(*mem, p, file, kLoadSeg, 0x1234, uint16_t(kLoadSeg + p.moduleParagraphs() - 1));
    fuzz::check(!refused && refused.error() == pc::doserr::kNoMemory, "a module larger than its room is error 8");
    fuzz::check(!mem->anyWrites(), "a refused module writes nothing");
  }
  auto placed = pc::image::place(*mem, p, file, kLoadSeg, 0x1234, uint16_t(kLoadSeg + p.moduleParagraphs()));
  fuzz::check(bool(placed), "a planned module fits its own room");
  mem->takeWrites([&](uint32_t begin, uint32_t end) {
    fuzz::check(begin >= start && end <= start + p.moduleSize, "place writes in the module alone");
  });
  checkModuleAt(*mem, start, p, file);
}

// The file and its plan, which the loading program checks DOS's load against.
struct Load {
  std::span<const uint8_t> file;
  std::optional<pc::image::Plan> plan;
  uint16_t planError = 0;
};
Load* current = nullptr;

constexpr uint16_t kScratch = 0x200;  // the loader's path and parameter block, in its PSP
constexpr uint16_t kBlock = 0x300;
constexpr uint16_t kBlockSize = 0x16;

// Memory as it was before the load: what must stay as it is (the vectors, the blocks other
// programs own but for the caller's parameter block, the memory above DOS's), and the free
// memory, which DOS may give to the program, use for its own transfers or mark with headers.
struct Range {
  uint32_t begin, end;
};
struct Snapshot {
  std::vector<Range> kept;
  std::vector<Range> free;     // merged runs of free blocks
  std::vector<Range> headers;  // of the free blocks
  std::unique_ptr<Memory> copy;
};

constexpr uint32_t kTransferParagraphs = 0x100;  // of the buffer DOS reads a program file through

Snapshot snapshot(pc::Machine& m, uint16_t loaderPsp) {
  Memory& mem = m.mem();
  Snapshot s;
  s.kept.push_back({0, 0x400});
  pc::Regs r;
  r.ah = 0x52;
  m.intr(0x21, r);
  uint16_t seg = mem.rw(FarPtr(r.es, uint16_t(r.bx - 2)));
  for (int n = 0; n < 4096; ++n) {
    pc::mcb::Header h = pc::mcb::read(mem, seg);
    uint32_t begin = FarPtr(seg, 0).linear(), end = FarPtr(uint16_t(seg + 1 + h.size), 0).linear();
    if (h.owner == pc::mcb::kOwnerFree) {
      mem.fill(begin + 16, end - begin - 16, 0xA5);  // so that a write of zeros shows
      s.headers.push_back({begin, begin + 16});
      if (!s.free.empty() && s.free.back().end == begin)
        s.free.back().end = end;
      else
        s.free.push_back({begin, end});
    } else if (seg + 1 == loaderPsp) {
      uint32_t block = FarPtr(loaderPsp, kBlock).linear();
      s.kept.push_back({begin, block});
      s.kept.push_back({block + kBlockSize, end});
    } else {
      s.kept.push_back({begin, end});
    }
    if (h.kind == 'Z') break;
    seg = uint16_t(seg + 1 + h.size);
  }
  s.kept.push_back({0xA0000, pc::kMemorySize});  // video memory, the ROM and its stubs, the HMA
  s.copy = std::make_unique<Memory>(mem);
  return s;
}

bool same(const Memory& mem, const Snapshot& s, Range r) {
  if (r.begin >= r.end) return true;
  auto now = mem.span(r.begin, r.end - r.begin);
  return std::equal(now.begin(), now.end(), s.copy->mapped() + r.begin);
}

// Whether the load kept the memory it had to keep, and wrote free memory only where `allowed`
// (the program's new blocks with the header after each), in DOS's transfer buffer, or in the
// free blocks' headers.
bool keptOutside(const Memory& mem, const Snapshot& s, std::vector<Range> allowed) {
  for (Range r : s.kept)
    if (!same(mem, s, r)) return false;
  allowed.insert(allowed.end(), s.headers.begin(), s.headers.end());
  for (Range run : s.free)
    if (run.end - run.begin >= (kTransferParagraphs + 1) * 16) {
      allowed.push_back({run.begin, run.begin + (kTransferParagraphs + 2) * 16});
      break;
    }
  std::sort(allowed.begin(), allowed.end(), [](Range a, Range b) { return a.begin < b.begin; });
  for (Range run : s.free) {
    uint32_t at = run.begin;
    for (Range a : allowed) {
      if (a.end <= at || a.begin >= run.end) continue;
      if (!same(mem, s, {at, std::min(a.begin, run.end)})) return false;
      at = std::max(at, a.end);
    }
    if (!same(mem, s, {at, run.end})) return false;
  }
  return true;
}

// A block's bytes with its header and the header after it.
Range blockOf(const Memory& mem, uint16_t seg) {
  pc::mcb::Header h = pc::mcb::read(mem, uint16_t(seg - 1));
  return {FarPtr(uint16_t(seg - 1), 0).linear(), FarPtr(uint16_t(seg + h.size + 1), 0).linear()};
}

int loader(pc::Machine& m, pc::Regs& entry, pc::Program&) {
  const Load& load = *current;
  Memory& mem = m.mem();
  const uint16_t psp = entry.ds;
  // The child's end comes back here, as to a debugger that loaded it.
  FarPtr terminateBefore = m.vector(0x22);
  m.setVector(0x22, m.placeEntry(
                        FarPtr(psp, 0x400), [](pc::Regs&) {}, psp, pc::EntryKind::Far));
  mem.writez(FarPtr(psp, kScratch), "C:\\P.COM");
  mem.fill(FarPtr(psp, kBlock).linear(), kBlockSize, 0);
  Snapshot before = snapshot(m, psp);

  pc::Regs r;
  r.ax = 0x4B01;
  r.ds = r.es = psp;
  r.dx = kScratch;
  r.bx = kBlock;
  m.intr(0x21, r);
  pc::Regs which;
  which.ah = 0x62;
  m.intr(0x21, which);
  uint16_t child = which.bx;
  std::vector<Range> allowed;
  if (!r.cf()) allowed = {blockOf(mem, child), blockOf(mem, mem.rw(FarPtr(child, 0x2C)))};
  fuzz::check(keptOutside(mem, before, allowed), "the load writes nothing outside the program's blocks");

  if (r.cf()) {
    fuzz::check(child == psp, "a failed load leaves the caller current");
    if (load.plan)
      fuzz::check(r.ax == pc::doserr::kNoMemory, "a planned image fails to load only for memory");
    else
      fuzz::check(r.ax == load.planError, "a load fails with the plan's error");
  } else {
    fuzz::check(load.plan.has_value(), "only a planned image loads");
    fuzz::check(child != psp && mem.rw(FarPtr(child, 0)) == 0x20CD, "the loaded program is current, with a PSP");
    const pc::image::Plan& p = *load.plan;
    pc::mcb::Header h = pc::mcb::read(mem, uint16_t(child - 1));
    fuzz::check(h.owner == child, "the program owns its block");
    uint32_t blockBegin = FarPtr(child, 0).linear(), blockEnd = FarPtr(uint16_t(child + h.size), 0).linear();
    uint16_t loadSeg = p.loadHigh ? uint16_t(child + h.size - p.moduleParagraphs()) : uint16_t(child + 0x10);
    // DOS leaves the word for AX on the program's stack, which may lie in the module.
    uint32_t axWord = mem.rfar(FarPtr(psp, kBlock + 0x0E)).linear();
    checkModuleAt(mem, FarPtr(loadSeg, 0).linear(), p, load.file, axWord);
    uint32_t start = mem.rfar(FarPtr(psp, kBlock + 0x12)).linear();
    fuzz::check(start >= blockBegin + 0x100 && start < blockEnd, "the entry point lies in the program's block");

    pc::Regs end;
    end.ax = 0x4C00;
    m.intr(0x21, end);
    which.ah = 0x62;
    m.intr(0x21, which);
    fuzz::check(which.bx == psp, "the program's end makes its parent current again");
  }
  m.setVector(0x22, terminateBefore);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  auto plan = pc::image::plan(file);
  checkPlan(file, plan);
  if (plan) checkPlace(file, *plan);

  static pc::ProgramInfo loaderProgram = ordane::test::testProgram("LOADER.EXE", loader);
  static fuzz::Pc pc({});
  fuzz::Pc::Round round(pc);
  pc.put("P.COM", std::string_view(reinterpret_cast<const char*>(data), size));
  Load load{file, plan ? std::optional(*plan) : std::nullopt, plan ? uint16_t(0) : plan.error()};
  current = &load;
  int code = pc.run("C:\\LOADER.EXE", "", &loaderProgram);
  current = nullptr;
  fuzz::check(code == 0, "the loader ran to its end");
  return 0;
}
