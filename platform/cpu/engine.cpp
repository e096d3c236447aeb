// The engine's making, its hooks and its registers.
#include "platform/cpu/engine.h"

#include <cstdio>

namespace pc {

namespace {

// The registers in the order Regs and the batch calls use.
constexpr int kRegIds[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                           UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP,
                           UC_X86_REG_CS,  UC_X86_REG_DS,  UC_X86_REG_ES,  UC_X86_REG_SS,
                           UC_X86_REG_FS,  UC_X86_REG_GS,  UC_X86_REG_EIP, UC_X86_REG_EFLAGS};
constexpr int kRegCount = int(std::size(kRegIds));

[[noreturn]] void engineError(const char* what, uc_err e) {
  throw MachineFault(std::string("the CPU could not be set up: ") + what + ": " + uc_strerror(e));
}

Cpu::Engine& of(void* p) { return *static_cast<Cpu::Engine*>(p); }

// Before each instruction: counts it, or ends the slice before it.
void onCode(uc_engine* uc, uint64_t address, uint32_t, void* p) {
  Cpu::Engine& e = of(p);
  if (e.count >= e.stopAt) {
    e.stopLinear = uint32_t(address);
    e.sliceEnded = true;
    uc_emu_stop(uc);
    return;
  }
  ++e.count;
  e.lastLinear = uint32_t(address);
  if (e.watchIf) [[unlikely]]
    e.seeIf(uint32_t(address));
}

void onInterrupt(uc_engine*, uint32_t n, void* p) {
  Cpu::Engine& e = of(p);
  e.guard([&] { e.interrupt(uint8_t(n)); });
}

bool onUnmapped(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* p) {
  of(p).unmappedAddress = uint32_t(address);
  return false;
}

bool onRefused(uc_engine*, void* p) {
  of(p).refusedInstruction = true;
  return false;
}

uint32_t onIn(uc_engine*, uint32_t port, int size, void* p) {
  Cpu::Engine& e = of(p);
  uint32_t v = 0xFFFFFFFF;
  e.guard([&] {
    e.accountTime();
    auto at = uint16_t(port);
    if (size == 1) {
      v = e.m.in(at);
    } else {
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
    for (int i = 0; i < size; ++i) e.m.out(uint16_t(at + i), uint8_t(value >> (8 * i)));
    e.afterHostCode();
  });
}

}  // namespace

Cpu::Engine::Engine(Cpu& c, Machine& machine) : cpu(c), m(machine) {
  if (uc_err e = uc_open(UC_ARCH_X86, UC_MODE_16, &uc)) engineError("open", e);
  if (uc_err e = uc_ctl_set_cpu_model(uc, UC_CPU_X86_486)) engineError("CPU model", e);
  if (uc_err e = uc_mem_map_ptr(uc, 0, kMappedSize, UC_PROT_ALL, m.mem().mapped())) engineError("memory", e);
  m.mem().trackWrites();
  struct Hook {
    int type;
    void* fn;
    int insn;
  };
  const Hook hooks_[] = {
      {UC_HOOK_CODE, reinterpret_cast<void*>(onCode), 0},
      {UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), 0},
      {UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(onRefused), 0},
      {UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(onUnmapped), 0},
      {UC_HOOK_INSN, reinterpret_cast<void*>(onIn), UC_X86_INS_IN},
      {UC_HOOK_INSN, reinterpret_cast<void*>(onOut), UC_X86_INS_OUT},
  };
  for (size_t i = 0; i < std::size(hooks_); ++i) {
    const Hook& h = hooks_[i];
    uc_err e = h.type == UC_HOOK_INSN ? uc_hook_add(uc, &hooks[i], h.type, h.fn, this, 1, 0, h.insn)
                                      : uc_hook_add(uc, &hooks[i], h.type, h.fn, this, 1, 0);
    if (e) engineError("hook", e);
  }
  if (uc_err e = uc_context_alloc(uc, &pristine)) engineError("context", e);
  uc_context_save(uc, pristine);
  FarPtr stub(kCpuSeg, kCpuReturnStub);
  m.placeEntry(
      stub, [](Regs&) {}, 0, EntryKind::Far);
  returnStub = stub.linear();
}

Cpu::Engine::~Engine() {
  if (pristine) uc_context_free(pristine);
  if (uc) uc_close(uc);
}

void Cpu::Engine::forgetException() {
  Regs r = read();
  uint32_t cr0 = reg(UC_X86_REG_CR0);
  constexpr int kFpu[] = {UC_X86_REG_FPCW, UC_X86_REG_FPSW, UC_X86_REG_FPTAG};
  uint32_t control[3] = {};
  for (int i = 0; i < 3; ++i) uc_reg_read(uc, kFpu[i], &control[i]);
  uint8_t st[8][16] = {};
  for (int i = 0; i < 8; ++i) uc_reg_read(uc, UC_X86_REG_FP0 + i, st[i]);
  uc_context_restore(uc, pristine);
  setReg(UC_X86_REG_CR0, cr0);
  for (int i = 0; i < 8; ++i) uc_reg_write(uc, UC_X86_REG_FP0 + i, st[i]);
  for (int i = 0; i < 3; ++i) uc_reg_write(uc, kFpu[i], &control[i]);
  write(r);
}

Regs Cpu::Engine::read() const {
  uint32_t v[kRegCount] = {};
  void* ptrs[kRegCount];
  for (int i = 0; i < kRegCount; ++i) ptrs[i] = &v[i];
  uc_reg_read_batch(uc, const_cast<int*>(kRegIds), ptrs, kRegCount);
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
  r.ip = uint16_t(v[14]);
  r.flags = uint16_t(v[15]);
  return r;
}

void Cpu::Engine::write(const Regs& r) {
  uint32_t high = reg(UC_X86_REG_EFLAGS) & 0xFFFF0000;
  uint32_t v[kRegCount] = {r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi, r.ebp, r.esp,
                           r.cs,  r.ds,  r.es,  r.ss,  r.fs,  r.gs,  r.ip,  high | r.flags | 0x0002u};
  void* ptrs[kRegCount];
  for (int i = 0; i < kRegCount; ++i) ptrs[i] = &v[i];
  uc_reg_write_batch(uc, const_cast<int*>(kRegIds), ptrs, kRegCount);
}

uint32_t Cpu::Engine::reg(int id) const {
  uint32_t v = 0;
  uc_reg_read(uc, id, &v);
  return v;
}

void Cpu::Engine::setReg(int id, uint32_t v) { uc_reg_write(uc, id, &v); }

void Cpu::Engine::push(Regs& r, uint16_t v) {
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
  if (eip > 0xFFFF && uint16_t(eip) == r.ip) {  // an offset past the segment: no bytes there
    std::snprintf(text, sizeof text, "%s at %04X:%08X (linear %Xh)", what.c_str(), r.cs, eip,
                  unmappedAddress ? unmappedAddress : (uint32_t(r.cs) << 4) + eip);
    throw MachineFault(text);
  }
  int n = std::snprintf(text, sizeof text, "%s at %s (bytes", what.c_str(), toString(at).c_str());
  for (uint16_t i = 0; i < 6 && n > 0 && size_t(n) < sizeof text; ++i)
    n += std::snprintf(text + n, sizeof text - size_t(n), " %02X", m.mem().rb(at + i));
  if (n > 0 && size_t(n) < sizeof text) std::snprintf(text + n, sizeof text - size_t(n), ")");
  throw MachineFault(text);
}

}  // namespace pc
