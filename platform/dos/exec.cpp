// Load and execute (INT 21h AX=4B00h) and termination (4Ch, 31h, INT 20h, 27h).
#include <algorithm>
#include <cctype>

#include "platform/dos/exec_load.h"
#include "platform/dos/hostproc.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/process.h"
#include "platform/dos/process_kernel.h"

namespace pc {

using namespace doslayout;

namespace {

constexpr uint16_t kMinProgramParagraphs = 0x11;  // the PSP and the entry stub behind it
constexpr uint16_t kMinResidentParagraphs = 6;

std::string fileNameOf(std::string_view dosPath) {
  size_t cut = dosPath.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1));
}

std::string baseNameOf(std::string_view fileName) { return std::string(fileName.substr(0, fileName.find('.'))); }

void copyFcb(Memory& mem, uint16_t psp, uint16_t off, FarPtr from, uint32_t len) {
  if (from.isNull()) return;  // the empty FCB that psp::build wrote stays
  uint32_t src = from.linear();
  if (src + len > kMemorySize) return;
  mem.copy((uint32_t(psp) << 4) + off, src, len);
}

// block is the segment of the data, and its MCB header lies one paragraph below. Reading the
// header first keeps its other fields as they are.
void setOwner(Memory& mem, uint16_t block, uint16_t owner) {
  mcb::Header h = mcb::read(mem, uint16_t(block - 1));
  h.owner = owner;
  mcb::write(mem, uint16_t(block - 1), h);
}

void restoreVectors(Machine& m, const psp::Vectors& v) {
  m.setVector(0x22, v.terminate);
  m.setVector(0x23, v.ctrlC);
  m.setVector(0x24, v.criticalError);
}

Result<ProgramExit, uint16_t> runHostProcess(ProcessKernel& k, const DosFiles::HostProgram& program,
                                             std::string_view tail) {
  DosFiles& files = k.dos.files();
  UniqueFd cwd = files.hostDirectory(char('A' + k.dos.currentDrive()));
  // Its standard handles are the program's: a redirection of DOS's handles holds for it too.
  UniqueFd input = files.standardInputForHost();
  auto status = hostproc::run(
      program.file.get(), program.name, hostproc::splitWords(tail), cwd.get(),
      [&files](std::string_view bytes) { files.standardOutput(bytes); }, input.get());
  files.forgetHostState();
  if (!status) return failure(doserr::kBadFormat);
  uint8_t code = uint8_t(*status);
  k.setReturnCode(code, kExitNormal);
  return ProgramExit{code, kExitNormal};
}

}  // namespace

// Handles go first: their table is found through the PSP, whose memory the next step frees.
// Freeing by owner takes the environment as well as the program block, because execute makes the
// child the owner of both.
void ProcessKernel::releaseProcess(uint16_t psp) {
  dos.files().closeAllHandles(psp);
  mcb::releaseOwnedBy(m.mem(), kFirstMcbSeg, psp);
  m.hostCalls().removeOwner(psp);
}

namespace {

// The memory a program gets: the built-in's own size (0: the largest block, as for a .COM
// file), or what a real image's plan asks, within what is free.
Result<uint16_t, uint16_t> programParagraphs(Memory& mem, const FoundProgram& found) {
  auto largest = mcb::largestFree(mem, kFirstMcbSeg);
  uint16_t free = largest ? *largest : 0;
  if (found.kind != FoundProgram::Kind::Real) {
    uint16_t paragraphs = found.builtIn->paragraphs;
    if (paragraphs == 0) paragraphs = free;
    return std::max(paragraphs, kMinProgramParagraphs);  // too much fails at the allocation
  }
  const image::Plan& p = found.plan;
  uint32_t base = psp::kParagraphs + p.moduleParagraphs();
  uint32_t least = base + p.minExtra;
  if (least > free) return failure(doserr::kNoMemory);
  if (!p.exe || p.loadHigh) return free;
  // A maximum below the minimum does not take away what the program needs.
  return uint16_t(std::min<uint32_t>(free, base + std::max(p.maxExtra, p.minExtra)));
}

// The registers a real program starts with, as DOS sets them.
Regs realEntry(const image::Plan& p, uint16_t child, uint16_t paragraphs, uint16_t loadSeg) {
  Regs r;
  r.ds = r.es = child;
  r.bx = 0;
  r.cx = 0x00FF;
  r.dx = child;
  r.bp = 0x091C;
  r.flags = kFlagIF | 0x0002;
  if (p.exe) {
    r.cs = uint16_t(loadSeg + p.cs);
    r.ip = p.ip;
    r.ss = uint16_t(loadSeg + p.ss);
    r.sp = p.sp;
  } else {
    r.cs = r.ss = child;
    r.ip = 0x100;
    r.sp = paragraphs >= 0x1000 ? 0xFFFE : uint16_t(paragraphs * 16 - 2);
  }
  r.si = r.ip;
  r.di = r.sp;
  return r;
}

// A loaded process: its PSP, its environment, and where its code starts.
struct Loaded {
  uint16_t psp = 0, env = 0, paragraphs = 0;
  std::unique_ptr<Program> program;  // a built-in's host side
  Regs entry;                        // a real image's first registers
};

Result<Loaded, uint16_t> load(ProcessKernel& k, const FoundProgram& found, std::string_view tail, uint16_t envSeg,
                              FarPtr fcb1, FarPtr fcb2) {
  Memory& mem = k.m.mem();
  // The environment: a copy of the given block or the parent's, with the program path.
  uint16_t parent = k.dos.currentPsp();
  if (envSeg == 0 && psp::looksLikePsp(mem, parent)) envSeg = mem.rw((uint32_t(parent) << 4) + psp::kEnvironment);
  std::vector<std::string> strings;
  if (envSeg != 0) {
    auto read = env::readStrings(mem, envSeg);
    if (!read) return failure(doserr::kBadEnvironment);
    strings = std::move(*read);
  }
  size_t envBytes = env::blockSize(strings, found.dosPath);
  if (envBytes > env::kMaxStrings) return failure(doserr::kBadEnvironment);
  auto envBlock = mcb::allocate(mem, kFirstMcbSeg, uint16_t((envBytes + 15) / 16), parent);
  if (!envBlock) return failure(envBlock.error().error);
  uint16_t childEnv = *envBlock;
  env::write(mem, childEnv, strings, found.dosPath);

  auto undo = [&](uint16_t error, uint16_t block = 0) {
    mcb::release(mem, kFirstMcbSeg, childEnv);
    if (block) mcb::release(mem, kFirstMcbSeg, block);
    return failure(error);
  };
  auto paragraphs = programParagraphs(mem, found);
  if (!paragraphs) return undo(paragraphs.error());
  auto block = mcb::allocate(mem, kFirstMcbSeg, *paragraphs, parent);
  if (!block) return undo(block.error().error);
  Loaded l;
  l.psp = *block;
  l.env = childEnv;
  l.paragraphs = *paragraphs;
  uint16_t child = l.psp;
  if (found.kind == FoundProgram::Kind::Real) {
    const image::Plan& p = found.plan;
    uint16_t top = uint16_t(child + l.paragraphs);
    uint16_t loadSeg = p.loadHigh ? uint16_t(top - p.moduleParagraphs()) : uint16_t(child + psp::kParagraphs);
    if (auto placed = image::place(mem, p, found.bytes, loadSeg, loadSeg, top); !placed)
      return undo(placed.error(), child);
    l.entry = realEntry(p, child, l.paragraphs, loadSeg);
  } else {
    l.program = found.builtIn->create ? found.builtIn->create() : nullptr;
    if (!l.program) return undo(doserr::kBadFormat, child);
  }
  setOwner(mem, childEnv, child);
  setOwner(mem, child, child);
  mcb::setName(mem, uint16_t(child - 1), baseNameOf(fileNameOf(found.dosPath)));

  psp::build(mem, child, uint16_t(child + l.paragraphs), parent, childEnv,
             psp::Vectors{k.m.vector(0x22), k.m.vector(0x23), k.m.vector(0x24)}, k.config.version);
  psp::writeCommandTail(mem, child, tail);
  copyFcb(mem, child, psp::kFcb1, fcb1, 16);
  copyFcb(mem, child, psp::kFcb2, fcb2, 20);
  k.dos.files().inheritHandles(parent, child);
  if (found.kind == FoundProgram::Kind::Real && !found.plan.exe) {
    // A .COM program's RET goes to the INT 20h at the start of its PSP.
    l.entry.sp = uint16_t(l.entry.sp - 2);
    mem.ww(FarPtr(l.entry.ss, l.entry.sp), 0);
  }
  return l;
}

}  // namespace

Result<ProgramExit, uint16_t> execute(ProcessKernel& k, std::string_view path, std::string_view tail, uint16_t envSeg,
                                      FarPtr fcb1, FarPtr fcb2, const ProgramInfo* forced) {
  Memory& mem = k.m.mem();
  auto found = findProgram(k, path, forced);
  if (!found) return failure(found.error());
  if (found->kind == FoundProgram::Kind::HostProcess) return runHostProcess(k, *found->host, tail);
  auto loaded = load(k, *found, tail, envSeg, fcb1, fcb2);
  if (!loaded) return failure(loaded.error());
  uint16_t child = loaded->psp;
  uint16_t parent = k.dos.currentPsp();
  std::unique_ptr<Program> program = std::move(loaded->program);

  FarPtr parentDta = k.dos.dta();
  bool parentIf = k.m.interruptsEnabled();
  uint8_t callerInDos = k.inDos();
  k.dos.setCurrentPsp(child);
  k.dos.setDta(FarPtr(child, psp::kCommandTail));

  auto mainResult = std::make_shared<int>(0);
  Program* prog = program.get();
  FarPtr entry(uint16_t(child + 0x10), 0);
  if (prog)
    k.m.placeEntry(
        entry, [prog, mainResult, &m = k.m](Regs& r) { *mainResult = prog->main(m, r); }, child);

  k.running.push_back(ProcessKernel::Frame{child, parent, prog});
  struct PopFrame {
    ProcessKernel& k;
    ~PopFrame() { k.running.pop_back(); }
  } popFrame{k};

  // The program runs outside DOS: InDOS is as it was before the exec call.
  k.setInDos(callerInDos ? uint8_t(callerInDos - 1) : 0);
  ProgramEnd end{child, 0, kExitNormal, 0};
  try {
    if (prog) {
      Regs r;
      r.ds = r.es = r.ss = child;
      r.sp = 0xFFFE;
      k.m.farCall(entry, r);
      prog->exitCode = *mainResult;
      prog->runExitChain();
      end.code = uint8_t(prog->exitCode);
    } else {
      k.m.restoreInterruptFlag(true);
      k.m.cpu().start(loaded->entry);
    }
  } catch (const ProgramEnd& t) {
    if (t.psp == child) {
      end = t;
    } else {
      // An outer program ends: this one goes with it.
      restoreVectors(k.m, psp::savedVectors(mem, child));
      k.releaseProcess(child);
      if (program) k.retired.push_back(std::move(program));
      k.dos.setCurrentPsp(parent);
      k.dos.setDta(parentDta);
      throw;
    }
  }
  k.setInDos(callerInDos);
  if (parentIf)
    k.m.sti();
  else
    k.m.cli();

  restoreVectors(k.m, psp::savedVectors(mem, child));
  if (end.type == kExitResident) {
    uint16_t keep = std::max(end.keepParagraphs, kMinResidentParagraphs);
    mcb::resize(mem, kFirstMcbSeg, child, keep);  // more than it has: it keeps what it has
    if (program) k.residents[child] = std::move(program);
  } else {
    k.releaseProcess(child);
    if (program) k.retired.push_back(std::move(program));
  }
  k.dos.setCurrentPsp(parent);
  k.dos.setDta(parentDta);
  k.setReturnCode(end.code, end.type);
  return ProgramExit{end.code, end.type};
}

Result<void, uint16_t> loadWithoutRunning(ProcessKernel& k, std::string_view path, uint16_t envSeg, FarPtr tail,
                                          FarPtr fcb1, FarPtr fcb2, FarPtr block) {
  Memory& mem = k.m.mem();
  auto found = findProgram(k, path, nullptr);
  if (!found) return failure(found.error());
  if (found->kind != FoundProgram::Kind::Real) return failure(doserr::kBadFormat);  // nothing to jump to
  std::string text = tail.isNull() ? std::string() : psp::readCommandTail(mem, tail);
  auto loaded = load(k, *found, text, envSeg, fcb1, fcb2);
  if (!loaded) return failure(loaded.error());
  const Regs& e = loaded->entry;
  // DOS leaves AX on the new program's stack, for the parent to pop before it jumps; not where
  // a header's stack lies outside the program's block, which is other programs' memory.
  uint16_t sp = uint16_t(e.sp - 2);
  uint32_t word = FarPtr(e.ss, sp).linear();
  if (word >= uint32_t(loaded->psp) << 4 && word + 2 <= uint32_t(loaded->psp + loaded->paragraphs) << 4)
    mem.ww(word, 0);
  mem.wfar(block + 0x0E, FarPtr(e.ss, sp));
  mem.wfar(block + 0x12, FarPtr(e.cs, e.ip));
  k.dos.setCurrentPsp(loaded->psp);
  k.dos.setDta(FarPtr(loaded->psp, psp::kCommandTail));
  return {};
}

Result<void, uint16_t> loadOverlay(ProcessKernel& k, std::string_view path, uint16_t segment, uint16_t factor) {
  auto bytes = readProgramFile(k, path);
  if (!bytes) return failure(bytes.error());
  image::Plan plan;  // any other file is loaded whole
  plan.moduleSize = uint32_t(bytes->size());
  if (image::isExe(*bytes)) {
    auto exe = image::plan(*bytes);
    if (!exe) return failure(exe.error());
    plan = std::move(*exe);
  }
  return image::place(k.m.mem(), plan, *bytes, segment, factor, doslayout::kMemoryTopSeg);
}

void execFunction(ProcessKernel& k, Regs& r) {
  Memory& mem = k.m.mem();
  std::string path = mem.readz(FarPtr(r.ds, r.dx), 128);
  if (path.size() >= 128) {
    r.ax = doserr::kFileNotFound;
    r.setCf(true);
    return;
  }
  FarPtr block(r.es, r.bx);
  auto fail = [&r](uint16_t error) {
    r.ax = error;
    r.setCf(true);
  };
  if (r.al == 0x03) {
    if (auto res = loadOverlay(k, path, mem.rw(block), mem.rw(block + 2)); !res) fail(res.error());
    return;
  }
  uint16_t envSeg = mem.rw(block);
  FarPtr tailPtr = mem.rfar(block + 2);
  FarPtr fcb1 = mem.rfar(block + 6);
  FarPtr fcb2 = mem.rfar(block + 10);
  if (r.al == 0x01) {
    if (auto res = loadWithoutRunning(k, path, envSeg, tailPtr, fcb1, fcb2, block); !res) fail(res.error());
    return;
  }
  std::string tail = tailPtr.isNull() ? std::string() : psp::readCommandTail(mem, tailPtr);
  auto res = execute(k, path, tail, envSeg, fcb1, fcb2, nullptr);
  if (!res) fail(res.error());
}

void ProcessKernel::terminate(Regs& r, uint8_t code, uint8_t type, uint16_t keepParagraphs) {
  Memory& mem = m.mem();
  uint16_t cur = dos.currentPsp();
  auto frame = std::find_if(running.rbegin(), running.rend(), [cur](const Frame& f) { return f.psp == cur; });
  bool otherProcess = frame == running.rend() && cur != rootPsp && psp::looksLikePsp(mem, cur) && type != kExitResident;
  if (frame == running.rend() && !otherProcess) {
    // No process to end under that PSP: the running program ends.
    if (running.empty()) return;
    frame = running.rbegin();
    cur = frame->psp;
    dos.setCurrentPsp(cur);
  }
  if (!otherProcess) {
    if (type != kExitResident && frame->program) {
      frame->program->exitCode = code;
      frame->program->runExitChain();
      code = uint8_t(frame->program->exitCode);
    }
    throw ProgramEnd{cur, code, type, keepParagraphs};
  }

  // A process that is not running (a resident one whose PSP another program made current):
  // DOS ends it and continues at the terminate address in its PSP.
  psp::Vectors saved = psp::savedVectors(mem, cur);
  uint16_t parent = mem.rw((uint32_t(cur) << 4) + psp::kParent);
  releaseProcess(cur);
  if (auto it = residents.find(cur); it != residents.end()) {
    retired.push_back(std::move(it->second));
    residents.erase(it);
  }
  restoreVectors(m, saved);
  if (parent == cur || !psp::looksLikePsp(mem, parent)) parent = running.empty() ? rootPsp : running.back().psp;
  dos.setCurrentPsp(parent);
  setReturnCode(code, kExitNormal);

  Regs cont = r;
  uint8_t level = inDos();
  setInDos(level ? uint8_t(level - 1) : 0);
  m.farCall(saved.terminate, cont);
  setInDos(level);
  r = cont;
}

}  // namespace pc
