/*
 * Sets up the DOS kernel in simulated memory, starts programs under its root process and
 * dispatches INT 21h calls by AH. The constructor lays out the data area and memory chain,
 * registers functions, creates the root process and only then the file part, whose standard
 * handles go into the root PSP. A call passes through dispatch or its traced twin, which count it
 * and raise the InDOS count, then through run, which calls the table's entry and records an error
 * code on failure. Current PSP, drive, transfer area and last error live in simulated memory, not
 * in host members.
 */
#include "platform/dos/dos.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "platform/dos/memory_blocks.h"
#include "platform/dos/process.h"
#include "platform/dos/process_kernel.h"

namespace pc {

using namespace doslayout;

namespace {
// The root process: a PSP and a little room, as the resident part of COMMAND.COM has.
constexpr uint16_t kRootParagraphs = 0x20;
// The least size of the root's environment block, however few strings the configuration has.
constexpr size_t kRootEnvironmentMin = 256;
constexpr const char* kRootProgramPath = "Z:\\COMMAND.COM";
}  // namespace

class Dos::Impl : public ProcessKernel {
 public:
  using ProcessKernel::ProcessKernel;
};

// Both areas are cleared before anything is written into them, and the memory chain must exist
// before createRootProcess allocates from it.
Dos::Dos(Machine& m, DosConfig config) : m_(m), config_(std::move(config)) {
  impl_ = std::make_unique<Impl>(*this, m_, config_);
  callSerial_ = &impl_->callSerial;
  if (config_.trace) impl_->trace = std::make_unique<CallTrace>(config_.trace);
  Memory& mem = m_.mem();
  mem.fill(uint32_t(kSdaSeg) << 4, kSdaInDosSize, 0);
  mem.fill(uint32_t(kListOfListsSeg) << 4, 0x200, 0);
  // DOS keeps the segment of the first memory control block in the word just before the list of
  // lists.
  mem.ww((uint32_t(kListOfListsSeg) << 4) + kListOfListsOff - 2, kFirstMcbSeg);
  mcb::initChain(mem, kFirstMcbSeg, kMemoryTopSeg);
  impl_->installVectorStubs();
  impl_->registerProcessFunctions();
  impl_->registerSystemFunctions();
  registerClockFunctions(*impl_);
  impl_->createRootProcess();
  files_ = std::make_unique<DosFiles>(*this, m_, config_);
  files_->setupStandardHandles(impl_->rootPsp);

  // Start drive and directory.
  const std::string& start = config_.startDirectory;
  if (start.size() >= 2 && start[1] == ':' && std::isalpha((unsigned char)start[0]))
    setCurrentDrive(uint8_t(std::toupper((unsigned char)start[0]) - 'A'));
  else
    setCurrentDrive(2);
  // Calls the change-directory function directly, without dispatch, so it raises neither
  // callSerial nor the InDOS count. The length limit leaves room for the closing zero: at most 126
  // characters and the zero, 127 bytes, in the 128-byte tail area.
  if (auto& chdir = impl_->functions[0x3B]; chdir && start.size() < 0x7F) {
    // The path goes through the root PSP's command tail area, which nothing uses yet.
    FarPtr buffer(impl_->rootPsp, psp::kCommandTail);
    mem.writez(buffer, start);
    Regs r;
    r.ah = 0x3B;
    r.ds = buffer.seg;
    r.dx = buffer.off;
    chdir(r);
    // Puts an empty command tail back over the path.
    psp::writeCommandTail(mem, impl_->rootPsp, "");
    // A start drive that is not there leaves C: current, so that programs find a drive.
    char letter = char('A' + currentDrive());
    if (r.cf() && letter != 'Z' && !config_.drives.contains(letter)) setCurrentDrive(2);
  }
}

Dos::~Dos() = default;

void Dos::setFunction(uint8_t ah, Function f) {
  // A function replaced while code runs on the PC may be the one running: it lives on until
  // the outermost run ends.
  if (m_.callDepth() > 0) impl_->replaced.push_back(std::move(impl_->functions[ah]));
  impl_->functions[ah] = std::move(f);
}
// Returns a copy, so a wrapper can go on calling the old function after setFunction has replaced
// it.
Dos::Function Dos::function(uint8_t ah) const { return impl_->functions[ah]; }

// These accessors go to simulated memory each time, so a value that a program writes there itself
// takes effect at once.
uint16_t Dos::currentPsp() const { return m_.mem().rw(impl_->sda(sda::kCurrentPsp)); }
void Dos::setCurrentPsp(uint16_t psp) { m_.mem().ww(impl_->sda(sda::kCurrentPsp), psp); }
FarPtr Dos::dta() const { return m_.mem().rfar(FarPtr(kSdaSeg, sda::kDta)); }
void Dos::setDta(FarPtr dta) { m_.mem().wfar(FarPtr(kSdaSeg, sda::kDta), dta); }
uint8_t Dos::currentDrive() const { return m_.mem().rb(impl_->sda(sda::kCurrentDrive)); }
void Dos::setCurrentDrive(uint8_t drive) { m_.mem().wb(impl_->sda(sda::kCurrentDrive), drive); }
uint16_t Dos::extendedError() const { return m_.mem().rw(impl_->sda(sda::kExtendedError)); }
void Dos::setExtendedError(uint16_t code) { m_.mem().ww(impl_->sda(sda::kExtendedError), code); }
uint8_t Dos::inDos() const { return impl_->inDos(); }
uint16_t Dos::rootPsp() const { return impl_->rootPsp; }

// Makes the root the current process first, whichever process was current before. A run can be
// started from inside another one; replaced functions and retired items are dropped only by the
// outermost, as code further up the stack may still be using them.
Result<int, uint16_t> Dos::run(std::string_view dosPath, std::string_view tail, const ProgramInfo* program) {
  setCurrentPsp(impl_->rootPsp);
  bool outermost = impl_->running.empty();
  auto res = execute(*impl_, dosPath, tail, 0, FarPtr(), FarPtr(), program);
  if (outermost) {
    impl_->retired.clear();
    impl_->replaced.clear();
  }
  if (!res) return failure(res.error());
  return int(res->code);
}

// The guard lowers the InDOS count also when the function leaves by an exception, as it does when
// the program ends in the call.
void ProcessKernel::dispatch(Regs& r) {
  ++callSerial;
  ++*inDosFlag;
  struct Leave {
    ProcessKernel& k;
    ~Leave() { k.leave(); }
  } leave{*this};
  run(r);
}

// The same with a line of the trace around the call.
void ProcessKernel::dispatchTraced(Regs& r) {
  ++callSerial;
  ++*inDosFlag;
  trace->enter(r, m.mem());
  struct Leave {
    ProcessKernel& k;
    Regs& r;
    // Taken on entry and compared in the destructor: a higher number there means that this call is
    // being unwound. A plain test for any exception would be wrong for a call made while another
    // exception is already in flight.
    int exceptions = std::uncaught_exceptions();
    ~Leave() {
      k.leave();
      k.trace->leave(r, k.m.mem(), k.dos.dta(), std::uncaught_exceptions() > exceptions);
    }
  } leave{*this, r};
  run(r);
}

inline void ProcessKernel::run(Regs& r) {
  m.sti();  // DOS runs its functions with interrupts enabled
  // Cleared beforehand, so a function needs to touch CF only to report failure. An AH without a
  // function fails with AX = 1, the DOS code for an invalid function.
  r.setCf(false);
  const Dos::Function& fn = functions[r.ah];
  if (!fn) {
    r.ax = 1;
    r.setCf(true);
  } else {
    fn(r);
  }
  // A successful call leaves the previous error code standing.
  if (r.cf()) dos.setExtendedError(r.ax);
}

inline void ProcessKernel::leave() {
  // A count that is already zero stays there and does not wrap around.
  if (*inDosFlag) --*inDosFlag;
}

void ProcessKernel::createRootProcess() {
  Memory& mem = m.mem();
  // The owner should be the block's own PSP, whose segment is known only after the allocation. DOS
  // therefore owns it at first, and the header, one paragraph below the block, is rewritten
  // further down.
  auto pspBlock = mcb::allocate(mem, kFirstMcbSeg, kRootParagraphs, mcb::kOwnerDos);
  uint16_t root = pspBlock.value();
  size_t envBytes = std::max(env::blockSize(config.environment, kRootProgramPath), kRootEnvironmentMin);
  if (envBytes > env::kMaxStrings) throw std::invalid_argument("the DOS environment is larger than 32 KiB");
  // Rounded up to whole paragraphs: 300 bytes take 19, which is 304 bytes, and the fill below
  // clears the rounded size.
  auto envBlock = mcb::allocate(mem, kFirstMcbSeg, uint16_t((envBytes + 15) / 16), root);
  if (!envBlock) throw std::invalid_argument("the DOS environment is too large");
  uint16_t envSeg = *envBlock;
  mem.fill(uint32_t(envSeg) << 4, uint32_t((envBytes + 15) / 16 * 16), 0);
  env::write(mem, envSeg, config.environment, kRootProgramPath);
  mcb::Header h = mcb::read(mem, uint16_t(root - 1));
  h.owner = root;
  mcb::write(mem, uint16_t(root - 1), h);
  mcb::setName(mem, uint16_t(root - 1), "COMMAND");
  psp::build(mem, root, uint16_t(root + kRootParagraphs), root, envSeg,
             psp::Vectors{m.vector(0x22), m.vector(0x23), m.vector(0x24)}, config.version);
  rootPsp = root;
  dos.setCurrentPsp(root);
  // The transfer area starts at the PSP's command tail, the usual DOS default.
  dos.setDta(FarPtr(root, psp::kCommandTail));
}

}  // namespace pc
