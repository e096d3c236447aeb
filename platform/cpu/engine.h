// The CPU's engine: Unicorn over the machine's memory, its hooks, and the state of the runs of
// real code in progress. Private to platform/cpu.
#pragma once

#include <memory>

#include <array>
#include <chrono>
#include <exception>
#include <string>

#include "platform/cpu/cpu.h"
#include "platform/cpu/unicorn_library.h"
#include "platform/machine/machine.h"

namespace pc {

struct Cpu::Engine {
  Engine(Cpu& cpu, Machine& m);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- registers (engine.cpp) ------------------------------------------------------------
  Regs read() const;
  void write(const Regs& r);                             // all of them, CS:IP and SS:SP included
  void writeChanged(const Regs& r, const Regs& before);  // those that differ from `before`
  FarPtr codeAt() const;                                 // CS:IP alone
  uint16_t flags() const { return uint16_t(reg(UC_X86_REG_EFLAGS)); }
  uint32_t reg(int id) const;
  void setReg(int id, uint32_t v);
  void push(Regs& r, uint16_t v);
  uint16_t pop(Regs& r);
  bool protectedMode() const { return reg(UC_X86_REG_CR0) & 1; }
  // The engine notes an exception as in flight until it delivers it itself, which it never
  // does here (the hook does), and would make the next one a double fault: the state as it was
  // made comes back, with the registers, CR0 and the x87's as they are.
  void forgetException();

  // --- runs (run.cpp) --------------------------------------------------------------------
  // Runs real code from the registers' CS:IP until the stub that ends a native caller's call is
  // reached with SP back at `returnSp` (true), or forever when there is no such caller.
  void run(std::optional<uint16_t> returnSp);
  void slice();
  // False when an interrupt waits for the instruction after STI: the slice is that instruction.
  void deliverInterrupts();
  // Into the handler of interrupt n: its frame pushed, IF and TF clear. r is the interrupted
  // code's registers and becomes the handler's.
  void enterInterrupt(uint8_t n, Regs& r);
  // What happens at CS:IP when the engine refused an instruction: a stub (true when it is the
  // return of this run), or an invalid opcode.
  bool refused(std::optional<uint16_t> returnSp);
  void runStub(FarPtr at, uint32_t id);
  void halt();
  void interrupt(uint8_t n);  // from the INT hook
  void afterHostCode();
  // Whether the engine may hold translated code for bytes of [begin, end).
  bool mayHoldCode(uint32_t begin, uint32_t end) const;
  void noteCode(uint32_t begin, uint32_t end);
  // Brings virtual time up to the instructions executed (stepped), or paces the CPU (real time).
  void accountTime();
  // While a request waits for IF: an STI ends the slice after the instruction that follows it, a
  // POPF or IRET right after itself, so the interrupt comes where a 386 takes it.
  void seeIf(uint32_t linear);
  uint64_t budget();
  void checkWatchdog();

  [[noreturn]] void protectedModeFault(const Regs& r);
  // A fault of the machine, naming the instruction at CS:IP.
  [[noreturn]] void fault(const Regs& r, const std::string& what) const;

  // Hooks may not throw through the engine's C code: what a hook throws waits here, the run
  // stops, and the run rethrows it.
  template <typename F>
  void guard(F&& f) {
    try {
      f();
    } catch (...) {
      if (!pending) pending = std::current_exception();
      u->emu_stop(uc);
    }
  }

  Cpu& cpu;
  Machine& m;
  std::unique_ptr<UnicornLibrary> u;  // first made, last gone
  uc_engine* uc = nullptr;
  uc_hook hooks[7] = {};
  uint32_t returnStub = 0;         // linear address of the stub native callers' calls return to
  uc_context* pristine = nullptr;  // the CPU's state as made: no exception in flight
  // The paragraphs of memory that blocks of code the engine translated have covered, a bit
  // each: host writes elsewhere leave its translations alone.
  static constexpr uint32_t kParagraphs = kMappedSize / 16;
  std::array<uint64_t, kParagraphs / 64> codeParagraphs{};

  uint64_t count = 0;               // instructions executed
  uint64_t stopAt = ~uint64_t(0);   // the run stops before the instruction that would pass it
  uint64_t accounted = 0;           // instructions already turned into time
  uint64_t nanoRemainder = 0;       // of count * 1e9 / rate
  uint32_t stopLinear = 0;          // where the code hook stopped the run
  uint32_t lastLinear = 0;          // the instruction executed last
  bool shadow = false;              // it holds interrupts off for one more instruction
  bool watchIf = false;             // a request waits for IF: the instruction that sets it ends the slice
  bool sliceEnded = false;          // the code hook stopped the run
  bool refusedInstruction = false;  // the engine stopped on an instruction it does not run
  uint32_t unmappedAddress = 0;     // the last access past the end of memory
  std::exception_ptr pending;
  Nanos ifClearSince = -1;  // stepped: since when real code has run with IF clear
  std::chrono::steady_clock::time_point paceMark{};
};

}  // namespace pc
