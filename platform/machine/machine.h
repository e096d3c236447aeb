// The simulated PC's core: memory, the CPU's interrupt flag, code entry points, the port bus,
// virtual time, the interrupt controllers, the timer and the CPU. A native program is host
// code, and its calls into the platform (an interrupt, a far call, a port access, an idle)
// are its instruction boundaries, where hardware interrupts that fell due are delivered. Real
// code runs on the CPU (platform/cpu), which meets native code at the vector table, the entry
// stubs and the port bus.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cpu/cpu.h"
#include "platform/machine/clock.h"
#include "platform/machine/descriptors.h"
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
  Cpu& cpu() { return cpu_; }

  void addTimedDevice(TimedDevice* d) {
    timed_.push_back(d);
    due_ = kRecheck;
  }
  void removeTimedDevice(TimedDevice* d) {
    std::erase(timed_, d);
    due_ = kRecheck;
  }
  void setIdleInput(IdleInput* input) { input_ = input; }
  // How long (virtual time, stepped mode) the machine may idle with its input used up before
  // the run ends. A program that goes on working with a device meanwhile (an access to any
  // port but the interrupt controllers' and the CMOS clock's, which interrupt handlers touch
  // on every tick) is not waiting for input: each such access starts the period again, so a
  // music player that idles between its notes plays to the end.
  void setExhaustedGrace(Nanos g) { grace_ = g; }
  // The watchdog (stepped mode only): a program that reads one port and gets the same value
  // for this long of virtual time, without idling in between, throws MachineHung. Each
  // nesting level (the program, a hardware interrupt handler, a trap handler running inside
  // a port access) is watched on its own, and a level's watch ends when the level returns,
  // so the polls an interrupt handler or a trap handler makes do not disturb the program's.
  // 0 turns it off.
  static constexpr Nanos kDefaultWatchdog = 5 * kSecond;
  void setWatchdog(Nanos period) { watchdog_ = period; }
  // Where the host notes a request to stop (the number of the signal that asked, 0 while none
  // did): from then on the next instruction boundary, an idle included, throws RunStopped,
  // once. The host's signal handler writes it; the machine only reads it.
  void stopOn(const volatile sig_atomic_t* request) { stop_ = request ? request : &kNoStop; }

  // --- the CPU's view -------------------------------------------------------------------
  bool interruptsEnabled() const { return if_; }
  void cli() { if_ = false; }
  void sti() {  // also an instruction boundary
    if_ = true;
    boundary();
  }
  // IF as POPF or IRET restores it: requests waiting are taken at the next boundary.
  void restoreInterruptFlag(bool on) { if_ = on; }

  // INT n: through the vector table. IF is clear in the handler and restored afterwards, as
  // IRET does; the other flags come back as the handler left them (handlers return CF, ZF).
  // A target without a stub is real code, which the CPU runs until it returns; its first two
  // bytes zero (ADD [BX+SI],AL, never an entry point) is no code at all, a fault.
  void intr(uint8_t n, Regs& r);
  // PUSHF + CALL FAR: how a hook chains to the handler it saved.
  void callInterrupt(FarPtr handler, Regs& r);
  // CALL FAR (device strategy and interrupt routines, callbacks).
  void farCall(FarPtr target, Regs& r);
  // The host function of the stub `id` at `target` (how the CPU runs a stub that real code
  // reached): CS:IP is the stub's address while it runs, and is put back afterwards.
  void runHost(FarPtr target, uint32_t id, Regs& r);

  FarPtr vector(uint8_t n) const { return FarPtr::fromDword(mem_.rd(uint32_t(n) * 4)); }
  void setVector(uint8_t n, FarPtr p) { mem_.wfar(FarPtr(0, uint16_t(n * 4)), p); }

  // Writes an entry stub at `at` for `fn`, owned by the program with PSP `owner` (0: BIOS/DOS).
  // `kind` says how real code that jumps or far-calls there gets back (see EntryKind).
  FarPtr placeEntry(FarPtr at, HostFn fn, uint16_t owner = 0, EntryKind kind = EntryKind::Interrupt);
  FarPtr placeEntry(FarPtr at, HostTarget target, uint16_t owner = 0, EntryKind kind = EntryKind::Interrupt);
  // The host function number of the stub at linear address `at`, when the platform placed one
  // there.
  std::optional<uint32_t> stubAt(uint32_t at) const {
    auto id = readStub(mem_, at);
    if (id && !host_.placedAt(*id, at)) return std::nullopt;
    return id;
  }
  // Moves code with entry stubs in it, as a resident program moves its code to where it stays:
  // the stubs are valid at their new places, no longer at the old.
  void moveCode(uint32_t to, uint32_t from, uint32_t len) {
    mem_.copy(to, from, len);
    host_.move(from, len, to);
  }

  // --- segments: how code reaches memory through a segment register ---------------------
  // Programs run in real mode (virtual-8086 mode under a memory manager, which addresses
  // alike): an address is segment * 16 + offset, and Memory's FarPtr accessors do.
  // Inside a ProtectedMode context, a segment register holds a selector instead: the access
  // goes to the base of the descriptor it names (see descriptors.h) plus the offset. A
  // selector past the table's limit, a descriptor whose present bit is clear, or an access
  // reaching past the descriptor's limit is a MachineFault (the 386's general protection
  // fault). Code that may run in either mode uses these accessors with the segment register's
  // value; in real mode they are exactly Memory's FarPtr accessors (offsets wrap at 64 KiB).
  bool protectedMode() const { return gdt_.has_value(); }
  const std::optional<DescriptorTableRegister>& descriptorTable() const { return gdt_; }
  // The descriptor a selector names, checked as a segment load checks it.
  SegmentDescriptor descriptor(uint16_t selector) const;
  // The linear address of `size` bytes at segment:offset, checked in protected mode.
  uint32_t linear(uint16_t segment, uint32_t offset, uint32_t size = 1) const;
  uint8_t readByte(uint16_t segment, uint32_t offset) const;
  uint16_t readWord(uint16_t segment, uint32_t offset) const;
  uint32_t readDword(uint16_t segment, uint32_t offset) const;
  void writeByte(uint16_t segment, uint32_t offset, uint8_t v);
  void writeWord(uint16_t segment, uint32_t offset, uint16_t v);
  void writeDword(uint16_t segment, uint32_t offset, uint32_t v);

  // A ring-0 protected-mode context for its lifetime: the descriptor table is loaded, and
  // interrupts are disabled (no interrupt table exists for this mode) until the previous mode
  // and interrupt flag come back. farCall's FarPtr then holds selector:offset; INT is a fault.
  // Port accesses from this context are not trapped (see PortTraps).
  class ProtectedMode {
   public:
    ProtectedMode(Machine& m, DescriptorTableRegister table);
    ~ProtectedMode();
    ProtectedMode(const ProtectedMode&) = delete;
    ProtectedMode& operator=(const ProtectedMode&) = delete;

   private:
    Machine& m_;
    std::optional<DescriptorTableRegister> previous_;
    bool previousIf_;
  };

  // --- ports and time -------------------------------------------------------------------
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  // The same accesses past the port bus's interceptor, straight to the device models: what a
  // memory manager does for its untrapped-I/O calls. They cost bus time and are watched like
  // the others.
  uint8_t inUntrapped(uint16_t port);
  void outUntrapped(uint16_t port, uint8_t value);
  uint16_t inw(uint16_t port);
  void outw(uint16_t port, uint16_t value);

  // Real code that runs on without idling: the input may deliver its next piece once it has run
  // for kInputInterval of virtual time since the last idle or piece (a program that polls the
  // keyboard gets its keys; one that idles gets them at its idles).
  void offerInput();
  static constexpr Nanos kInputInterval = 10 * kMillisecond;
  // A program looks for input without waiting (a keyboard poll). With the input used up, the
  // run ends once this has gone on for the grace period with no other device work, as when
  // it idles.
  void pollInput();

  // HLT: wait for the next interrupt. Stepped: time jumps to the next due event. Real time:
  // sleeps until then or until host input arrives. Throws RunEnded when the input is used up
  // and nothing else happens for the grace period, or when nothing can ever wake the machine.
  void idle();
  // Brings the timed devices up to the current time, raising what fell due (nothing is
  // delivered).
  void update() {
    if (clock_.now() < due_) return;
    updateDevices();
  }
  // Stepped: the time of the timed devices' next event (kNever: none). Real time: kNever.
  Nanos nextDue();
  Nanos watchdogPeriod() const { return watchdog_; }
  // A hardware interrupt's native handler, run as the machine runs them (IF clear, a nesting
  // level of its own for the watchdog); for the CPU, which delivers to real handlers itself.
  void deliverTo(FarPtr handler, Regs& r);

  // An instruction boundary with no other effect: brings the devices up to date and delivers
  // due interrupts. Where nothing can be due (stepped time before the devices' next event, no
  // request at the controllers that IF lets in) it is two tests and one branch.
  void boundary() {
    bool deliverable = if_ & pic_.anyRequest();
    bool stopAsked = *stop_ != 0;
    if ((clock_.now() >= due_) | deliverable | stopAsked) [[unlikely]]
      settle();
  }

  int callDepth() const { return depth_; }

  // Throws RunStopped when the host asked for it and the run has not been stopped yet.
  void stopIfAsked() {
    if (*stop_ != 0 && !stopped_) [[unlikely]]
      stop();
  }

 private:
  // Stepped time moves only at port accesses, idles and the CPU's instructions, and a device
  // changes its next event only when it is accessed or advanced: until the earliest one,
  // nothing can fall due. due_ stays kRecheck in real time, so that one comparison is the
  // whole test.
  void updateDevices();
  // The boundary where something may be due: the devices brought up to date, then what they
  // and the controllers have waiting delivered.
  void settle();
  [[noreturn]] void stop();
  // The call of the code at `target` (linear address `at`): its stub's host function, or the
  // real code there.
  void run(FarPtr target, uint32_t at, Regs& r, CallFrame frame, bool callerIf);
  void callHost(FarPtr target, uint32_t id, Regs& r);
  bool deliverPending();
  Nanos nextEvent() const;
  void watch(uint16_t port, uint8_t value);
  template <class Access>
  auto access(uint16_t port, Access&& a);
  void leaveLevel();

  // One watch per nesting level of port accesses and hardware interrupts.
  struct Watch {
    bool active = false;
    uint16_t port = 0;
    uint8_t value = 0;
    Nanos since = 0;
  };
  static constexpr int kWatchedLevels = 8;

  Memory mem_;
  Clock clock_;
  PortBus ports_;
  InterruptControllers pic_;
  Timer timer_;
  HostCalls host_;
  Cpu cpu_{*this};
  std::vector<TimedDevice*> timed_;
  // The earliest next event of the timed devices as last seen (stepped time), or kRecheck
  // (always in real time).
  static constexpr Nanos kRecheck = std::numeric_limits<Nanos>::min();
  Nanos due_ = kRecheck;
  IdleInput* input_ = nullptr;
  bool if_ = true;
  int depth_ = 0;
  Nanos grace_ = 2 * kSecond;
  Nanos exhaustedSince_ = -1;
  Nanos lastOffer_ = -1;
  std::optional<DescriptorTableRegister> gdt_;
  Nanos watchdog_ = kDefaultWatchdog;
  std::array<Watch, kWatchedLevels> watches_{};
  int level_ = 0;  // port accesses and hardware interrupts in progress
  static constexpr volatile sig_atomic_t kNoStop = 0;
  const volatile sig_atomic_t* stop_ = &kNoStop;
  bool stopped_ = false;  // RunStopped was thrown: the code it unwinds runs on undisturbed
};

}  // namespace pc
