// The PC's x86 CPU: real-mode code, the 8086 to 386 instructions with the x87, run by Unicorn
// on the machine's own memory. Real code meets native code where a PC's programs meet each
// other: an INT or a far call that reaches an entry stub runs the host function with the CPU's
// registers and returns as IRET or RETF would; a native call of a vector or an address that
// holds real code runs the CPU on it until it returns; IN and OUT go through the port bus;
// hardware interrupts reach real code at instruction boundaries while IF is set.
//
// Time: in stepped time each instruction costs 1/rate of a second of virtual time, so a run is
// deterministic; the CPU runs in slices that end at the devices' next event. In real time the
// CPU is paced to its rate (or runs as fast as the host goes).
//
// The engine is made when real code first runs, so a PC that only runs native programs does not
// pay for it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/machine/clock.h"
#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace pc {

class Machine;

// How a call into real code comes back: RETF, or IRET (the flags are on the stack too).
enum class CallFrame { Far, Interrupt };

// Where the machine keeps what the CPU needs of memory (in the ROM segment, below the BIOS's
// stubs): the stub real code returns to when a native caller's call is done, and the stack
// that real code runs on when native code calls it with no real code below.
inline constexpr uint16_t kCpuSeg = 0xF000;
inline constexpr uint16_t kCpuReturnStub = 0xC000;
inline constexpr uint16_t kCpuStackBottom = 0xC010;
inline constexpr uint16_t kCpuStackTop = 0xD000;

struct CpuSpeed {
  static constexpr uint64_t kDefaultRate = 25'000'000;  // instructions per second: a fast 486
  uint64_t rate = kDefaultRate;
  bool paced = true;  // real time: hold the CPU to its rate; false: as fast as the host goes
};

class Cpu {
 public:
  explicit Cpu(Machine& m);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  void setSpeed(CpuSpeed speed);
  CpuSpeed speed() const { return speed_; }

  // Runs the real code at `target` as a far procedure or an interrupt handler, until it
  // returns to its caller. The general, segment (but SS) and flag registers of r go in and
  // come back; the code runs on the stack of the innermost real code that called into native
  // code, or on the machine's own when there is none. `callerIf` is the IF an interrupt frame
  // holds.
  void call(FarPtr target, Regs& r, CallFrame frame, bool callerIf = true);
  // Runs a loaded program from r's CS:IP on r's SS:SP. It does not come back: the program's
  // end (ProgramEnd) or a fault ends it.
  [[noreturn]] void start(const Regs& r);

  // Real code is the innermost context: one of its instructions (a port access) or its HLT is
  // in progress. Interrupts that fall due then wait for the CPU's next instruction boundary.
  bool executing() const { return executing_; }
  // Something may be deliverable: the CPU stops at its next boundary to look.
  void requestBoundary();

  // Instructions executed so far.
  uint64_t instructions() const;
  bool running() const { return depth_ > 0; }

  struct Engine;

 private:
  friend struct Engine;
  struct Run;
  Engine& engine();

  Machine& m_;
  CpuSpeed speed_;
  std::unique_ptr<Engine> engine_;
  bool executing_ = false;
  int depth_ = 0;  // runs of real code in progress, nested through native code
};

}  // namespace pc
