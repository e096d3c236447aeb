// Load and execute (INT 21h AX=4B00h) and termination (4Ch, 31h, INT 20h, 27h).
#include <algorithm>
#include <cctype>

#include "platform/dos/hostproc.h"
#include "platform/dos/memory_blocks.h"
#include "platform/dos/process.h"
#include "platform/dos/process_kernel.h"

namespace pc {

using namespace doslayout;

namespace {

constexpr uint16_t kMinProgramParagraphs = 0x11;  // the PSP and the entry stub behind it
constexpr uint16_t kMinResidentParagraphs = 6;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper((unsigned char)c));
  return out;
}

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

void ProcessKernel::releaseProcess(uint16_t psp) {
  dos.files().closeAllHandles(psp);
  mcb::releaseOwnedBy(m.mem(), kFirstMcbSeg, psp);
  m.hostCalls().removeOwner(psp);
}

Result<ProgramExit, uint16_t> execute(ProcessKernel& k, std::string_view path, std::string_view tail, uint16_t envSeg,
                                      FarPtr fcb1, FarPtr fcb2, const ProgramInfo* forced) {
  Memory& mem = k.m.mem();
  DosFiles& files = k.dos.files();
  const ProgramRegistry* registry = k.config.programs;
  const ProgramInfo* info = forced;
  std::string programPath;

  if (forced) {
    auto res = files.resolve(path);
    programPath = res ? res->dosPath : upper(path);
  } else {
    if (path.empty()) return failure(doserr::kFileNotFound);
    auto res = files.resolve(path);
    if (!res) return failure(doserr::kFileNotFound);
    std::string name = fileNameOf(res->dosPath);
    info = registry ? registry->find(name) : nullptr;
    if (res->onProgramDrive) {
      if (!info) return failure(doserr::kFileNotFound);
    } else {
      // A file that the host can execute (and that DOS did not write) runs as a host process,
      // even under the name of a built-in program; any other file stands for the built-in
      // program of its name.
      if (!res->exists) return failure(doserr::kFileNotFound);
      if (res->isDirectory) return failure(doserr::kAccessDenied);
      if (auto host = files.hostProgram(path)) return runHostProcess(k, *host, tail);
      if (!info) return failure(doserr::kBadFormat);
    }
    programPath = res->dosPath;
  }

  // The environment: a copy of the given block or the parent's, with the program path.
  uint16_t parent = k.dos.currentPsp();
  if (envSeg == 0 && psp::looksLikePsp(mem, parent)) envSeg = mem.rw((uint32_t(parent) << 4) + psp::kEnvironment);
  std::vector<std::string> strings;
  if (envSeg != 0) {
    auto read = env::readStrings(mem, envSeg);
    if (!read) return failure(doserr::kBadEnvironment);
    strings = std::move(*read);
  }
  size_t envBytes = env::blockSize(strings, programPath);
  if (envBytes > env::kMaxStrings) return failure(doserr::kBadEnvironment);
  auto envBlock = mcb::allocate(mem, kFirstMcbSeg, uint16_t((envBytes + 15) / 16), parent);
  if (!envBlock) return failure(envBlock.error().error);
  uint16_t childEnv = *envBlock;
  env::write(mem, childEnv, strings, programPath);

  // The program's block.
  uint16_t paragraphs = info->paragraphs;
  if (paragraphs == 0) {
    auto largest = mcb::largestFree(mem, kFirstMcbSeg);
    paragraphs = largest ? *largest : 0;
    if (paragraphs < kMinProgramParagraphs) paragraphs = kMinProgramParagraphs;  // fails below
  }
  paragraphs = std::max(paragraphs, kMinProgramParagraphs);
  auto block = mcb::allocate(mem, kFirstMcbSeg, paragraphs, parent);
  if (!block) {
    mcb::release(mem, kFirstMcbSeg, childEnv);
    return failure(block.error().error);
  }
  uint16_t child = *block;
  std::unique_ptr<Program> program = info->create ? info->create() : nullptr;
  if (!program) {
    mcb::release(mem, kFirstMcbSeg, childEnv);
    mcb::release(mem, kFirstMcbSeg, child);
    return failure(doserr::kBadFormat);
  }
  setOwner(mem, childEnv, child);
  setOwner(mem, child, child);
  mcb::setName(mem, uint16_t(child - 1), baseNameOf(fileNameOf(programPath)));

  psp::build(mem, child, uint16_t(child + paragraphs), parent, childEnv,
             psp::Vectors{k.m.vector(0x22), k.m.vector(0x23), k.m.vector(0x24)}, k.config.version);
  psp::writeCommandTail(mem, child, tail);
  copyFcb(mem, child, psp::kFcb1, fcb1, 16);
  copyFcb(mem, child, psp::kFcb2, fcb2, 20);
  files.inheritHandles(parent, child);

  FarPtr parentDta = k.dos.dta();
  bool parentIf = k.m.interruptsEnabled();
  uint8_t callerInDos = k.inDos();
  k.dos.setCurrentPsp(child);
  k.dos.setDta(FarPtr(child, psp::kCommandTail));

  auto mainResult = std::make_shared<int>(0);
  Program* prog = program.get();
  FarPtr entry(uint16_t(child + 0x10), 0);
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
    Regs r;
    r.ds = r.es = r.ss = child;
    r.sp = 0xFFFE;
    k.m.farCall(entry, r);
    prog->exitCode = *mainResult;
    prog->runExitChain();
    end.code = uint8_t(prog->exitCode);
  } catch (const ProgramEnd& t) {
    if (t.psp == child) {
      end = t;
    } else {
      // An outer program ends: this one goes with it.
      restoreVectors(k.m, psp::savedVectors(mem, child));
      k.releaseProcess(child);
      k.retired.push_back(std::move(program));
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
    k.residents[child] = std::move(program);
  } else {
    k.releaseProcess(child);
    k.retired.push_back(std::move(program));
  }
  k.dos.setCurrentPsp(parent);
  k.dos.setDta(parentDta);
  k.setReturnCode(end.code, end.type);
  return ProgramExit{end.code, end.type};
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
  uint16_t envSeg = mem.rw(block);
  FarPtr tailPtr = mem.rfar(block + 2);
  FarPtr fcb1 = mem.rfar(block + 6);
  FarPtr fcb2 = mem.rfar(block + 10);
  std::string tail = tailPtr.isNull() ? std::string() : psp::readCommandTail(mem, tailPtr);
  auto res = execute(k, path, tail, envSeg, fcb1, fcb2, nullptr);
  if (!res) {
    r.ax = res.error();
    r.setCf(true);
  }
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
    if (type != kExitResident) {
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
