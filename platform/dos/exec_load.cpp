/*
 * Decides what a DOS path leads to and, for a real image, fetches its bytes and plan. A forced
 * program settles the matter first, then the built-in drive, then a host executable; only what
 * remains is read in full and judged by its contents. Reading goes through the kernel's registered
 * functions, using a borrowed DOS memory block and a handle that are both given back.
 */
#include "platform/dos/exec_load.h"

#include <algorithm>
#include <cctype>

#include "platform/dos/hostproc.h"
#include "platform/dos/memory_blocks.h"

namespace pc {

using namespace doslayout;

namespace {

constexpr uint32_t kMaxProgramFile = 0xA0000;    // no larger file fits in conventional memory
constexpr uint16_t kTransferParagraphs = 0x100;  // 4 KiB at a time

std::string fileNameOf(std::string_view dosPath) {
  size_t cut = dosPath.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1));
}

// Ignores case; the casts matter because toupper is undefined for negative char values.
bool hasExtension(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), name.end() - ptrdiff_t(ext.size()),
                    [](char a, char b) { return std::toupper((unsigned char)a) == std::toupper((unsigned char)b); });
}

// The function of AH as a program calls it, without the vector (as DOS calls its own).
void call(ProcessKernel& k, Regs& r) {
  // Cleared first, so that a carry seen afterwards was set by the function itself.
  r.setCf(false);
  k.functions[r.ah](r);
}

}  // namespace

Result<std::vector<uint8_t>, uint16_t> readProgramFile(ProcessKernel& k, std::string_view dosPath) {
  Memory& mem = k.m.mem();
  if (dosPath.size() >= 128) return failure(doserr::kFileNotFound);
  // The DOS functions take segment:offset pointers, so the path and the data must lie in DOS
  // memory. One block serves both: the path is no longer needed once the file is open.
  auto block = mcb::allocate(mem, kFirstMcbSeg, kTransferParagraphs, mcb::kOwnerDos);
  if (!block) return failure(block.error().error);
  // Frees the block on every return path, including a failed open.
  struct Release {
    Memory& mem;
    uint16_t seg;
    ~Release() { mcb::release(mem, kFirstMcbSeg, seg); }
  } release{mem, *block};
  const uint16_t seg = *block;
  mem.writez(FarPtr(seg, 0), dosPath);

  Regs r;
  r.ax = 0x3D00;
  r.ds = seg;
  r.dx = 0;
  call(k, r);
  if (r.cf()) return failure(r.ax);
  uint16_t handle = r.ax;
  std::vector<uint8_t> bytes;
  uint16_t error = 0;
  for (;;) {
    Regs rd;
    rd.ah = 0x3F;
    rd.bx = handle;
    rd.cx = kTransferParagraphs * 16;
    rd.ds = seg;
    rd.dx = 0;
    call(k, rd);
    if (rd.cf()) {
      error = rd.ax;
      break;
    }
    if (rd.ax == 0) break;
    auto got = mem.span(FarPtr(seg, 0).linear(), rd.ax);
    bytes.insert(bytes.end(), got.begin(), got.end());
    // Tested after appending, so the vector can pass the limit by up to one 4096-byte transfer
    // before reading stops.
    if (bytes.size() > kMaxProgramFile) {
      error = doserr::kNoMemory;
      break;
    }
  }
  // Read errors break out of the loop instead of returning, so the handle is closed in each case.
  Regs cl;
  cl.ah = 0x3E;
  cl.bx = handle;
  call(k, cl);
  if (error) return failure(error);
  return bytes;
}

Result<FoundProgram, uint16_t> findProgram(ProcessKernel& k, std::string_view path, const ProgramInfo* forced) {
  DosFiles& files = k.dos.files();
  const ProgramRegistry* registry = k.config.programs;
  FoundProgram found;
  // A forced program need not exist as a file: if the path does not resolve, its text is used as
  // given, in upper case.
  if (forced) {
    auto res = files.resolve(path);
    found.dosPath = res ? res->dosPath : std::string(path);
    std::transform(found.dosPath.begin(), found.dosPath.end(), found.dosPath.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    found.builtIn = forced;
    return found;
  }
  if (path.empty()) return failure(doserr::kFileNotFound);
  auto res = files.resolve(path);
  if (!res) return failure(doserr::kFileNotFound);
  found.dosPath = res->dosPath;
  std::string name = fileNameOf(res->dosPath);
  const ProgramInfo* info = registry ? registry->find(name) : nullptr;
  if (res->onProgramDrive) {
    if (!info) return failure(doserr::kFileNotFound);
    found.builtIn = info;
    return found;
  }
  // Remote drives skip these checks; a file that cannot be opened there fails in readProgramFile
  // instead.
  if (!res->remote) {
    if (!res->exists) return failure(doserr::kFileNotFound);
    if (res->isDirectory) return failure(doserr::kAccessDenied);
    if (auto host = files.hostProgram(path); host && hostproc::isHostFormat(host->file.get())) {
      found.kind = FoundProgram::Kind::HostProcess;
      found.host = std::move(host);
      return found;
    }
  }
  auto bytes = readProgramFile(k, res->dosPath);
  if (!bytes) return failure(bytes.error());
  bool exe = image::isExe(*bytes);
  if (!exe && !info && !hasExtension(name, ".COM")) return failure(doserr::kBadFormat);
  // A file with a built-in's name but no MZ signature is never planned as a .COM: the made-up
  // failure sends it to the branch below, as does an MZ header that plan rejects.
  auto plan = exe || !info ? image::plan(*bytes) : Result<image::Plan, uint16_t>(failure(doserr::kBadFormat));
  if (!plan) {
    if (!info) return failure(plan.error());
    found.builtIn = info;  // the placeholder of a built-in program
    return found;
  }
  found.kind = FoundProgram::Kind::Real;
  // Moving the bytes leaves the plan valid, since it holds offsets into them and no pointers.
  found.bytes = std::move(*bytes);
  found.plan = std::move(*plan);
  return found;
}

}  // namespace pc
