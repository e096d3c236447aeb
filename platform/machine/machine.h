// The simulated PC's core: memory, the CPU's interrupt flag, code entry points, the port bus,
// virtual time, the interrupt controllers and the timer. There is no CPU: a program is host
// code, and its calls into the platform (an interrupt, a far call, a port access, an idle)
// are its instruction boundaries, where hardware interrupts that fell due are delivered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/hostcall.h"
#include "platform/machine/memory.h"
#include "platform/machine/outcome.h"
#include "platform/machine/pic.h"
#include "platform/machine/pit.h"
#include "platform/machine/ports.h"
#include "platform/machine/regs.h"

namespace pc {

// Whoever types on the machine from outside: the keyboard model with its key source.
class IdleInput {
 public:
  virtual ~IdleInput() = default;
  // Deliver the next piece of input if the hardware can take it now; true when something was
  // delivered (an interrupt is then pending).
  virtual bool offer() = 0;
  // No more input will ever come.
  virtual bool exhausted() const = 0;
  // Real time only: block at most `timeout` for host input (a key on the terminal).
  virtual void wait(Nanos timeout) = 0;
};

class Machine {
 public:
  explicit Machine(ClockMode mode = ClockMode::Stepped);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& mem() { return mem_; }
  const Memory& mem() const { return mem_; }
  PortBus& ports() { return ports_; }
  Clock& clock() { return clock_; }
  InterruptControllers& pic() { return pic_; }
  Timer& timer() { return timer_; }
  HostCalls& hostCalls() { return host_; }

  void addTimedDevice(TimedDevice* d) { timed_.push_back(d); }
  void removeTimedDevice(TimedDevice* d) { std::erase(timed_, d); }
  void setIdleInput(IdleInput* input) { input_ = input; }
  // How long (virtual time, stepped mode) the machine may idle with its input used up before
  // the run ends.
  void setExhaustedGrace(Nanos g) { grace_ = g; }

  // --- the CPU's view -------------------------------------------------------------------
  bool interruptsEnabled() const { return if_; }
  void cli() { if_ = false; }
  void sti();  // also an instruction boundary

  // INT n: through the vector table. IF is clear in the handler and restored afterwards, as
  // IRET does; the other flags come back as the handler left them (handlers return CF, ZF).
  void intr(uint8_t n, Regs& r);
  // PUSHF + CALL FAR: how a hook chains to the handler it saved.
  void callInterrupt(FarPtr handler, Regs& r);
  // CALL FAR (device strategy and interrupt routines, callbacks).
  void farCall(FarPtr target, Regs& r);

  FarPtr vector(uint8_t n) const { return mem_.rfar(FarPtr(0, uint16_t(n * 4))); }
  void setVector(uint8_t n, FarPtr p) { mem_.wfar(FarPtr(0, uint16_t(n * 4)), p); }

  // Writes an entry stub at `at` for `fn`, owned by the program with PSP `owner` (0: BIOS/DOS).
  FarPtr placeEntry(FarPtr at, HostFn fn, uint16_t owner = 0);

  // --- ports and time -------------------------------------------------------------------
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  uint16_t inw(uint16_t port);
  void outw(uint16_t port, uint16_t value);

  // HLT: wait for the next interrupt. Stepped: time jumps to the next due event. Real time:
  // sleeps until then or until host input arrives. Throws RunEnded when the input is used up
  // and nothing else happens for the grace period, or when nothing can ever wake the machine.
  void idle();
  // An instruction boundary with no other effect: brings the devices up to date and delivers
  // due interrupts.
  void boundary();

  int callDepth() const { return depth_; }

 private:
  void update();
  bool deliverPending();
  Nanos nextEvent() const;

  Memory mem_;
  Clock clock_;
  PortBus ports_;
  InterruptControllers pic_;
  Timer timer_;
  HostCalls host_;
  std::vector<TimedDevice*> timed_;
  IdleInput* input_ = nullptr;
  bool if_ = true;
  int depth_ = 0;
  Nanos grace_ = 2 * kSecond;
  Nanos exhaustedSince_ = -1;
};

}  // namespace pc
