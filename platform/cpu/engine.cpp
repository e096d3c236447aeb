// The engine's making, its hooks and its registers.
#include "platform/cpu/engine.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {

// The registers in the order Regs and the batch calls use.
constexpr int kRegIds[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                           UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                           UC_X86_REG_CS,  UC_X86_REG_DS,  UC_X86_REG_ES,  UC_X86_REG_SS,
                           UC_X86_REG_FS,  UC_X86_REG_GS,  UC_X86_REG_EIP, UC_X86_REG_EFLAGS};
constexpr int kRegCount = int(std::size(kRegIds));

[[noreturn]] void engineError(const UnicornLibrary& u, const char* what, uc_err e) {
  throw MachineFault(std::string("the CPU could not be set up: ") + what + ": " + u.strerror(e));
}

// A load that fails becomes a MachineFault carrying the library's own error text, so whoever first
// runs real code gets the same kind of exception as for any other machine fault.
std::unique_ptr<UnicornLibrary> loadUnicorn() {
  auto lib = UnicornLibrary::load();
  if (!lib) throw MachineFault("the CPU could not be set up: " + lib.error());
  return std::move(*lib);
}

Cpu::Engine& of(void* p) { return *static_cast<Cpu::Engine*>(p); }

// Before each instruction: counts it, or ends the slice before it.
void onCode(uc_engine* uc, uint64_t address, uint32_t, void* p) {
  Cpu::Engine& e = of(p);
  // The test comes before the count, so an instruction that ends the slice is neither run nor
  // counted. With count 10 and stopAt 11, one instruction runs, and the next has its address kept
  // in stopLinear, from which run() works out IP again.
  if (e.count >= e.stopAt) {
    e.stopLinear = uint32_t(address);
    e.sliceEnded = true;
    e.u->emu_stop(uc);
    return;
  }
  // The instruction about to run is already in the count when seeIf() looks at it: there stopAt =
  // count stops right after this instruction, and count + 1 lets one more through.
  ++e.count;
  e.lastLinear = uint32_t(address);
  if (e.watchIf) [[unlikely]]
    e.seeIf(uint32_t(address));
}

// Before each block of code the engine translated: notes the bytes it covers.
void onBlock(uc_engine*, uint64_t address, uint32_t size, void* p) {
  // A block of size 0 is noted as one byte, because noteCode() takes an exclusive end and works
  // from end - 1.
  of(p).noteCode(uint32_t(address), uint32_t(address) + std::max<uint32_t>(size, 1));
}

void onInterrupt(uc_engine*, uint32_t n, void* p) {
  Cpu::Engine& e = of(p);
  e.guard([&] { e.interrupt(uint8_t(n)); });
}

bool onUnmapped(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* p) {
  // Returning false leaves the access unhandled, so emu_start comes back with an error that run()
  // turns into a fault. The address is kept for the text of that fault.
  of(p).unmappedAddress = uint32_t(address);
  return false;
}

bool onRefused(uc_engine*, void* p) {
  // The run stops here and run() hands over to refused(), which sorts out the return stub, a
  // native entry stub and a real invalid opcode.
  of(p).refusedInstruction = true;
  return false;
}

uint32_t onIn(uc_engine*, uint32_t port, int size, void* p) {
  Cpu::Engine& e = of(p);
  // This value goes back to the engine if the device throws. The run is stopping by then, and
  // guard() has kept the exception.
  uint32_t v = 0xFFFFFFFF;
  e.guard([&] {
    // The device must see the time as of this instruction, not as of the start of the slice.
    e.accountTime();
    auto at = uint16_t(port);
    if (size == 1) {
      v = e.m.in(at);
    } else {
      // A wide read is made of byte reads from consecutive ports, lowest first: a word from port
      // 60h takes its low byte from 60h and its high byte from 61h.
      v = 0;
      for (int i = 0; i < size; ++i) v |= uint32_t(e.m.in(uint16_t(at + i))) << (8 * i);
    }
    e.afterHostCode();
  });
  return v;
}

void onOut(uc_engine*, uint32_t port, int size, uint32_t value, void* p) {
  Cpu::Engine& e = of(p);
  e.guard([&] {
    e.accountTime();
    auto at = uint16_t(port);
    // The low byte goes out first: the word 1234h to port 3C4h sends 34h to 3C4h, then 12h to
    // 3C5h.
    for (int i = 0; i < size; ++i) e.m.out(uint16_t(at + i), uint8_t(value >> (8 * i)));
    e.afterHostCode();
  });
}

}  // namespace

Cpu::Engine::Engine(Cpu& c, Machine& machine) : cpu(c), m(machine), u(loadUnicorn()) {
  if (uc_err e = u->open(UC_ARCH_X86, UC_MODE_16, &uc)) engineError(*u, "open", e);
  if (uc_err e = u->setCpuModel(uc, UC_CPU_X86_486)) engineError(*u, "CPU model", e);
  if (uc_err e = u->mem_map_ptr(uc, 0, kMappedSize, UC_PROT_ALL, m.mem().mapped())) engineError(*u, "memory", e);
  // The engine shares the machine's bytes but keeps translations of the code in them. Tracked
  // writes let afterHostCode() drop those that native code has made stale.
  m.mem().trackWrites();
  struct Hook {
    int type;
    void* fn;
    int insn;
  };
  // The hooks array in the engine has one slot for each row here, so a new row needs a larger
  // array.
  const Hook hooks_[] = {
      {UC_HOOK_CODE, reinterpret_cast<void*>(onCode), 0},
      {UC_HOOK_BLOCK, reinterpret_cast<void*>(onBlock), 0},
      {UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), 0},
      {UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(onRefused), 0},
      {UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(onUnmapped), 0},
      {UC_HOOK_INSN, reinterpret_cast<void*>(onIn), UC_X86_INS_IN},
      {UC_HOOK_INSN, reinterpret_cast<void*>(onOut), UC_X86_INS_OUT},
  };
  for (size_t i = 0; i < std::size(hooks_); ++i) {
    const Hook& h = hooks_[i];
    // A begin of 1 above an end of 0 is Unicorn's way of asking for every address. Instruction
    // hooks take the instruction's id as one more argument.
    uc_err e = h.type == UC_HOOK_INSN ? u->hook_add(uc, &hooks[i], h.type, h.fn, this, 1, 0, h.insn)
                                      : u->hook_add(uc, &hooks[i], h.type, h.fn, this, 1, 0);
    if (e) engineError(*u, "hook", e);
  }
  // This must be saved before any code runs, since forgetException() relies on it holding no
  // exception.
  if (uc_err e = u->context_alloc(uc, &pristine)) engineError(*u, "context", e);
  u->context_save(uc, pristine);
  FarPtr stub(kCpuSeg, kCpuReturnStub);
  m.placeEntry(
      stub, [](Regs&) {}, 0, EntryKind::Far);
  returnStub = stub.linear();
}

Cpu::Engine::~Engine() {
  if (!uc) return;
  // The engine keeps a map of the code in each page that real code wrote to often, and frees
  // it only with the page's last translation, not when it is closed: those go first.
  u->removeCache(uc, 0, kMappedSize);
  if (pristine) u->context_free(pristine);
  u->close(uc);
}

void Cpu::Engine::forgetException() {
  Regs r = read();
  uint32_t cr0 = reg(UC_X86_REG_CR0);
  constexpr int kFpu[] = {UC_X86_REG_FPCW, UC_X86_REG_FPSW, UC_X86_REG_FPTAG};
  uint32_t control[3] = {};
  for (int i = 0; i < 3; ++i) u->reg_read(uc, kFpu[i], &control[i]);
  uint8_t st[8][16] = {};
  for (int i = 0; i < 8; ++i) u->reg_read(uc, UC_X86_REG_FP0 + i, st[i]);
  // This overwrites the whole CPU state, so everything that is to survive has to be read before it
  // and written back after it.
  u->context_restore(uc, pristine);
  setReg(UC_X86_REG_CR0, cr0);
  for (int i = 0; i < 8; ++i) u->reg_write(uc, UC_X86_REG_FP0 + i, st[i]);
  for (int i = 0; i < 3; ++i) u->reg_write(uc, kFpu[i], &control[i]);
  write(r);
}

Regs Cpu::Engine::read() const {
  uint32_t v[kRegCount] = {};
  void* ptrs[kRegCount];
  for (int i = 0; i < kRegCount; ++i) ptrs[i] = &v[i];
  u->reg_read_batch(uc, const_cast<int*>(kRegIds), ptrs, kRegCount);
  Regs r;
  r.eax = v[0];
  r.ebx = v[1];
  r.ecx = v[2];
  r.edx = v[3];
  r.esi = v[4];
  r.edi = v[5];
  r.ebp = v[6];
  r.esp = v[7];
  r.cs = uint16_t(v[8]);
  r.ds = uint16_t(v[9]);
  r.es = uint16_t(v[10]);
  r.ss = uint16_t(v[11]);
  r.fs = uint16_t(v[12]);
  r.gs = uint16_t(v[13]);
  // IP and the flags are cut to 16 bits here. fault() therefore reads EIP again, and write() takes
  // the upper flags from the engine.
  r.ip = uint16_t(v[14]);
  r.flags = uint16_t(v[15]);
  return r;
}

void Cpu::Engine::noteCode(uint32_t begin, uint32_t end) {
  // The end is exclusive: bytes 100h up to 111h mark paragraphs 10h and 11h. Addresses past the
  // mapped memory fall on the last paragraph, which keeps the index inside the array.
  uint32_t last = std::min((end - 1) / 16, kParagraphs - 1);
  for (uint32_t p = std::min(begin / 16, kParagraphs - 1); p <= last; ++p)
    codeParagraphs[p / 64] |= uint64_t(1) << (p % 64);
}

// The answer is per paragraph and bits are never cleared, so it may be yes for bytes that hold no
// code, at the cost of a needless removeCache().
bool Cpu::Engine::mayHoldCode(uint32_t begin, uint32_t end) const {
  uint32_t last = std::min((end - 1) / 16, kParagraphs - 1);
  for (uint32_t p = std::min(begin / 16, kParagraphs - 1); p <= last; ++p)
    if (codeParagraphs[p / 64] & (uint64_t(1) << (p % 64))) return true;
  return false;
}

FarPtr Cpu::Engine::codeAt() const {
  int ids[] = {UC_X86_REG_CS, UC_X86_REG_EIP};
  uint32_t cs = 0, eip = 0;
  void* ptrs[] = {&cs, &eip};
  u->reg_read_batch(uc, ids, ptrs, 2);
  return FarPtr(uint16_t(cs), uint16_t(eip));
}

void Cpu::Engine::write(const Regs& r) {
  // Regs holds only the low 16 flags, so the upper half stays as the engine has it. Bit 1 of
  // EFLAGS always reads as set on x86, hence the 2.
  uint32_t high = reg(UC_X86_REG_EFLAGS) & 0xFFFF0000;
  uint32_t v[kRegCount] = {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp, r.esp,
                           r.cs,  r.ds,  r.es,  r.ss,  r.fs,  r.gs,  r.ip,  high | r.flags | 0x0002u};
  void* ptrs[kRegCount];
  for (int i = 0; i < kRegCount; ++i) ptrs[i] = &v[i];
  u->reg_write_batch(uc, const_cast<int*>(kRegIds), ptrs, kRegCount);
}

// `before` must be what the engine holds now, because a register that matches it is not written.
// Leaving an unchanged CS:IP alone lets a hook return into the block that is running.
void Cpu::Engine::writeChanged(const Regs& r, const Regs& before) {
  const uint32_t now[kRegCount] = {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp, r.esp,
                                   r.cs,  r.ds,  r.es,  r.ss,  r.fs,  r.gs,  r.ip,  r.flags};
  const uint32_t was[kRegCount] = {before.eax, before.ebx, before.ecx, before.edx,  before.esi, before.edi,
                                   before.ebp, before.esp, before.cs,  before.ds,   before.es,  before.ss,
                                   before.fs,  before.gs,  before.ip,  before.flags};
  int ids[kRegCount];
  uint32_t v[kRegCount];
  void* ptrs[kRegCount];
  int n = 0;
  for (int i = 0; i < kRegCount; ++i) {
    if (now[i] == was[i]) continue;
    // Changed registers are packed at the front: if only EAX and IP differ, slots 0 and 1 are used
    // and n is 2.
    ids[n] = kRegIds[i];
    v[n] = kRegIds[i] == UC_X86_REG_EFLAGS ? (reg(UC_X86_REG_EFLAGS) & 0xFFFF0000) | now[i] | 0x0002u : now[i];
    ptrs[n] = &v[n];
    ++n;
  }
  if (n > 0) u->reg_write_batch(uc, ids, ptrs, n);
}

uint32_t Cpu::Engine::reg(int id) const {
  uint32_t v = 0;
  u->reg_read(uc, id, &v);
  return v;
}

void Cpu::Engine::setReg(int id, uint32_t v) { u->reg_write(uc, id, &v); }

void Cpu::Engine::push(Regs& r, uint16_t v) {
  // SP wraps within the segment, from 0 to FFFEh. Only r and memory change, so the caller still
  // has to write r to the engine.
  r.sp = uint16_t(r.sp - 2);
  m.mem().ww(FarPtr(r.ss, r.sp), v);
}

uint16_t Cpu::Engine::pop(Regs& r) {
  uint16_t v = m.mem().rw(FarPtr(r.ss, r.sp));
  r.sp = uint16_t(r.sp + 2);
  return v;
}

void Cpu::Engine::fault(const Regs& r, const std::string& what) const {
  char text[200];
  FarPtr at(r.cs, r.ip);
  uint32_t eip = reg(UC_X86_REG_EIP);
  // The low halves must match, so that an r the caller has moved elsewhere is not reported with
  // the engine's EIP.
  if (eip > 0xFFFF && uint16_t(eip) == r.ip) {  // an offset past the segment: no bytes there
    std::snprintf(text, sizeof text, "%s at %04X:%08X (linear %Xh)", what.c_str(), r.cs, eip,
                  unmappedAddress ? unmappedAddress : (uint32_t(r.cs) << 4) + eip);
    throw MachineFault(text);
  }
  // snprintf returns the length it wanted, which can exceed the buffer, so n is checked before
  // each further append.
  int n = std::snprintf(text, sizeof text, "%s at %s (bytes", what.c_str(), toString(at).c_str());
  for (uint16_t i = 0; i < 6 && n > 0 && size_t(n) < sizeof text; ++i)
    n += std::snprintf(text + n, sizeof text - size_t(n), " %02X", m.mem().rb(at + i));
  if (n > 0 && size_t(n) < sizeof text) std::snprintf(text + n, sizeof text - size_t(n), ")");
  throw MachineFault(text);
}

}  // namespace pc
