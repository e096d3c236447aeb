// Running real code: slices up to the devices' next event, interrupts at the boundaries
// between them, and the places where real code reaches native code (INT, stubs, HLT).
#include <cstdio>
#include <thread>

#include "platform/cpu/engine.h"

namespace pc {

namespace {

constexpr uint16_t kFlagTF = 0x0100;
constexpr uint64_t kMaxSlice = uint64_t(1) << 22;  // a slice ends at least this often
constexpr uint8_t kHlt = 0xF4;

// The exceptions a 386 raises in real mode at the faulting instruction, which a handler that
// just returns would raise again forever.
bool faultException(uint8_t n) { return n == 0x00 || n == 0x05 || n == 0x0C || n == 0x0D; }

// Whether the instruction at `linear` keeps interrupts off until the next one has run, as a 386
// does after STI (so that STI; HLT waits for the next interrupt) and after a load of SS (so that
// the SP that follows it goes with it).
bool holdsInterruptsOff(const Memory& mem, uint32_t linear) {
  for (int i = 0; i < 4 && linear + 2 <= kMemorySize; ++i, ++linear) {
    uint8_t op = mem.rb(linear);
    switch (op) {
      case 0x26:
      case 0x2E:
      case 0x36:
      case 0x3E:
      case 0x64:
      case 0x65:
      case 0x66:
      case 0x67:
      case 0xF0: continue;                                     // a prefix
      case 0xFB: return true;                                  // STI
      case 0x17: return true;                                  // POP SS
      case 0x8E: return ((mem.rb(linear + 1) >> 3) & 7) == 2;  // MOV SS, r/m16
      default: return false;
    }
  }
  return false;
}

// Whether interrupt n at CS:IP came from an INT n, INT3 or INTO just before it, rather than from
// the CPU (an exception leaves CS:IP at the faulting instruction, or after a trap).
bool softwareInterrupt(const Memory& mem, const Regs& r, uint8_t n) {
  uint8_t before = mem.rb(FarPtr(r.cs, uint16_t(r.ip - 1)));
  if ((n == 3 && before == 0xCC) || (n == 4 && before == 0xCE)) return true;
  return mem.rb(FarPtr(r.cs, uint16_t(r.ip - 2))) == 0xCD && before == n;
}

const char* exceptionName(uint8_t n) {
  switch (n) {
    case 0x00: return "divide error";
    case 0x05: return "BOUND range exceeded";
    case 0x0C: return "stack fault";
    default: return "general protection fault";
  }
}

}  // namespace

void Cpu::Engine::run(std::optional<uint16_t> returnSp) {
  for (;;) {
    m.stopIfAsked();
    afterHostCode();
    m.update();
    m.offerInput();
    if (!shadow) deliverInterrupts();
    stopAt = count + (shadow ? 1 : budget());
    shadow = false;
    watchIf = m.pic().hasPending() && !(flags() & kFlagIF);
    sliceEnded = refusedInstruction = false;
    const FarPtr start = codeAt();
    cpu.executing_ = true;
    // The engine takes the start as a linear address, IP = start - CS base.
    uc_err err = u->emu_start(uc, start.linear(), 0, 0, 0);
    cpu.executing_ = false;
    accountTime();
    if (pending) {
      std::exception_ptr p = pending;
      pending = nullptr;
      std::rethrow_exception(p);
    }
    if (sliceEnded) {
      setReg(UC_X86_REG_EIP, uint16_t(stopLinear - (reg(UC_X86_REG_CS) << 4)));
      if (protectedMode()) protectedModeFault(read());
      checkWatchdog();
      shadow = holdsInterruptsOff(m.mem(), lastLinear);
      continue;
    }
    if (refusedInstruction || err == UC_ERR_INSN_INVALID) {
      if (refused(returnSp)) return;
      continue;
    }
    const FarPtr at = codeAt();
    if (err == UC_ERR_OK && m.mem().rb(FarPtr(at.seg, uint16_t(at.off - 1))) == kHlt) {
      halt();
      continue;
    }
    Regs r = read();
    if (protectedMode()) protectedModeFault(r);
    switch (err) {
      case UC_ERR_FETCH_UNMAPPED: fault(r, "a jump into memory that does not exist");
      case UC_ERR_READ_UNMAPPED:
      case UC_ERR_WRITE_UNMAPPED: fault(r, "an access to memory that does not exist");
      default: fault(r, std::string("the CPU stopped: ") + u->strerror(err));
    }
  }
}

void Cpu::Engine::protectedModeFault(const Regs& r) {
  setReg(UC_X86_REG_CR0, reg(UC_X86_REG_CR0) & ~1u);  // the machine may go on with other code
  fault(r, "the program switched to protected mode, which this PC does not run");
}

uint64_t Cpu::Engine::budget() {
  uint64_t rate = cpu.speed().rate;
  uint64_t n = kMaxSlice;
  if (m.clock().mode() == ClockMode::Stepped) {
    Nanos due = m.nextDue();
    Nanos now = m.clock().now();
    if (due != kNever) {
      if (due <= now) return 1;
      auto wanted = (static_cast<unsigned __int128>(due - now) * rate + kSecond - 1) / kSecond;
      n = uint64_t(std::min<unsigned __int128>(wanted, n));
    }
  } else {
    n = std::max<uint64_t>(1, rate / 1000);  // a millisecond
  }
  return std::max<uint64_t>(n, 1);
}

void Cpu::Engine::seeIf(uint32_t linear) {
  uint8_t op = m.mem().rb(linear);
  if (op == 0x66 && linear + 1 < kMemorySize) op = m.mem().rb(linear + 1);
  if (op == 0xFB) {
    stopAt = count + 1;  // STI: one more instruction first
  } else if (op == 0x9D || op == 0xCF) {
    stopAt = count;  // POPF, IRET
  } else {
    return;
  }
  watchIf = false;
}

void Cpu::Engine::accountTime() {
  uint64_t n = count - accounted;
  if (n == 0) return;
  accounted = count;
  uint64_t rate = cpu.speed().rate;
  if (m.clock().mode() == ClockMode::Stepped) {
    unsigned __int128 total = static_cast<unsigned __int128>(n) * kSecond + nanoRemainder;
    m.clock().advanceBy(Nanos(total / rate));
    nanoRemainder = uint64_t(total % rate);
    return;
  }
  if (!cpu.speed().paced) return;
  auto now = std::chrono::steady_clock::now();
  if (paceMark < now) paceMark = now;  // no credit for time spent elsewhere
  paceMark += std::chrono::nanoseconds(Nanos(static_cast<unsigned __int128>(n) * kSecond / rate));
  if (paceMark - now > std::chrono::milliseconds(2)) std::this_thread::sleep_until(paceMark);
}

void Cpu::Engine::checkWatchdog() {
  Nanos period = m.watchdogPeriod();
  if (m.clock().mode() != ClockMode::Stepped || period <= 0) return;
  if (flags() & kFlagIF) {
    ifClearSince = -1;
    return;
  }
  Nanos now = m.clock().now();
  if (ifClearSince < 0) {
    ifClearSince = now;
    return;
  }
  if (now - ifClearSince < period) return;
  char text[120];
  std::snprintf(text, sizeof text, "real code has run for %lld ms with interrupts disabled, never waiting",
                static_cast<long long>((now - ifClearSince) / kMillisecond));
  try {
    fault(read(), text);
  } catch (const MachineFault& f) {
    throw MachineHung(f.what());
  }
}

void Cpu::Engine::afterHostCode() {
  if (!m.mem().anyWrites()) return;
  m.mem().takeWrites([this](uint32_t begin, uint32_t end) {
    if (mayHoldCode(begin, end)) u->removeCache(uc, begin, end);
  });
}

void Cpu::Engine::deliverInterrupts() {
  const bool on = flags() & kFlagIF;
  m.restoreInterruptFlag(on);
  if (!on) return;
  while (m.pic().anyRequest()) {
    auto vec = m.pic().acknowledgeNext();
    if (!vec) return;
    FarPtr handler = m.vector(*vec);
    if (m.stubAt(handler.linear())) {
      // A native handler runs now, with the code it interrupts waiting below it (and its
      // registers kept for it, whatever real code the handler calls).
      Regs h;
      m.deliverTo(handler, h);
      afterHostCode();
      continue;
    }
    Regs r = read();
    const Regs before = r;
    enterInterrupt(*vec, r);
    writeChanged(r, before);
    return;
  }
}

void Cpu::Engine::enterInterrupt(uint8_t n, Regs& r) {
  FarPtr handler = m.vector(n);
  // No handler starts with 00 00: a vector to empty memory (never set, or left by a program
  // that has gone) would run it as ADDs until the code leaves its segment.
  uint32_t at = handler.linear();
  if (at > kMemorySize - 2 || m.mem().rw(at) == 0) {
    char what[100];
    std::snprintf(what, sizeof what, "interrupt %02Xh through its vector to %s, where there is no code, from the code",
                  n, toString(handler).c_str());
    fault(r, what);
  }
  push(r, r.flags);
  push(r, r.cs);
  push(r, r.ip);
  r.flags = uint16_t(r.flags & ~(kFlagIF | kFlagTF));
  r.cs = handler.seg;
  r.ip = handler.off;
  ifClearSince = -1;
  m.restoreInterruptFlag(false);
}

void Cpu::Engine::interrupt(uint8_t n) {
  accountTime();
  Regs r = read();
  const Regs before = r;
  if (protectedMode()) protectedModeFault(r);
  if (n < 0x20 && !softwareInterrupt(m.mem(), r, n)) forgetException();
  FarPtr handler = m.vector(n);
  auto id = m.stubAt(handler.linear());
  if (!id) {
    enterInterrupt(n, r);
    writeChanged(r, before);
    return;
  }
  // A native handler: it runs now, as an INT runs it, and the code goes on after the INT (or,
  // for a fault, at the faulting instruction).
  bool exception = faultException(n) && !softwareInterrupt(m.mem(), r, n);
  uint16_t callerFlags = r.flags;
  r.flags = uint16_t(r.flags & ~(kFlagIF | kFlagTF));
  m.restoreInterruptFlag(false);
  uint16_t cs = r.cs, ip = r.ip;
  bool executing = cpu.executing_;
  cpu.executing_ = false;
  m.runHost(handler, *id, r);
  cpu.executing_ = executing;
  if (exception) {
    r.cs = cs;
    r.ip = ip;
    fault(r, std::string(exceptionName(n)) + " that nothing handles");
  }
  r.flags = uint16_t((r.flags & ~(kFlagIF | kFlagTF)) | (callerFlags & (kFlagIF | kFlagTF)));
  m.restoreInterruptFlag(callerFlags & kFlagIF);
  r.cs = cs;
  r.ip = ip;
  writeChanged(r, before);  // CS:IP stay, so the engine runs on in its block
  afterHostCode();
  if (m.pic().hasPending()) stopAt = count;
}

bool Cpu::Engine::refused(std::optional<uint16_t> returnSp) {
  Regs r = read();
  FarPtr at(r.cs, r.ip);
  uint32_t linear = at.linear();
  if (linear == returnStub) {
    if (returnSp && r.sp == *returnSp) return true;
    fault(r, returnSp ? "real code returned to its native caller on another stack"
                      : "a program's code returned to the machine");
  }
  if (auto id = m.stubAt(linear)) {
    runStub(at, *id);
    return false;
  }
  // An invalid opcode: INT 6, as a 386 raises it, for a handler that real code installed.
  if (m.stubAt(m.vector(6).linear())) fault(r, "invalid opcode");
  enterInterrupt(6, r);
  write(r);
  return false;
}

void Cpu::Engine::runStub(FarPtr at, uint32_t id) {
  Regs r = read();
  EntryKind kind = m.hostCalls().kind(id);
  m.restoreInterruptFlag(r.flags & kFlagIF);
  m.runHost(at, id, r);
  afterHostCode();
  // Back to the caller, as the handler's own IRET or RETF would go.
  r.ip = pop(r);
  r.cs = pop(r);
  if (kind == EntryKind::Interrupt) {
    uint16_t frame = pop(r);
    r.flags = uint16_t((r.flags & ~(kFlagIF | kFlagTF)) | (frame & (kFlagIF | kFlagTF)));
  } else {
    r.setFlag(kFlagIF, m.interruptsEnabled());
  }
  write(r);
}

void Cpu::Engine::halt() {
  if (!(flags() & kFlagIF)) fault(read(), "HLT with interrupts disabled: nothing can wake the machine");
  ifClearSince = -1;
  m.restoreInterruptFlag(true);
  bool executing = cpu.executing_;
  cpu.executing_ = true;  // what falls due waits for the CPU
  struct Restore {
    Cpu& c;
    bool v;
    ~Restore() { c.executing_ = v; }
  } restore{cpu, executing};
  do {
    m.idle();
  } while (!m.pic().hasPending());
}

}  // namespace pc
