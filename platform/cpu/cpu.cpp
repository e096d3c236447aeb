#include "platform/cpu/cpu.h"

#include "platform/cpu/engine.h"

namespace pc {

Cpu::Cpu(Machine& m) : m_(m) {}
Cpu::~Cpu() = default;

Cpu::Engine& Cpu::engine() {
  if (!engine_) engine_ = std::make_unique<Engine>(*this, m_);
  return *engine_;
}

void Cpu::setSpeed(CpuSpeed speed) {
  if (speed.rate == 0) speed.rate = CpuSpeed::kDefaultRate;
  speed_ = speed;
}

uint64_t Cpu::instructions() const { return engine_ ? engine_->count : 0; }

void Cpu::requestBoundary() {
  if (engine_) engine_->stopAt = engine_->count;
}

namespace {

// What a run of real code nested in native code changes and must give back: the registers
// of the real code below it, and the state of its slice.
struct Nesting {
  Cpu::Engine& e;
  bool executing;
  bool outer;
  Regs saved;
  Nesting(Cpu::Engine& engine, bool wasExecuting, bool nested) : e(engine), executing(wasExecuting), outer(nested) {
    if (outer) saved = e.read();
  }
  ~Nesting() {
    if (outer) {
      e.write(saved);
      e.stopAt = e.count;  // the outer slice ends at its next instruction and looks again
      e.sliceEnded = e.refusedInstruction = false;
    }
  }
};

}  // namespace

void Cpu::call(FarPtr target, Regs& r, CallFrame frame, bool callerIf) {
  Engine& e = engine();
  Nesting nesting(e, executing_, depth_ > 0);
  struct Depth {
    Cpu& c;
    bool executing;
    ~Depth() {
      --c.depth_;
      c.executing_ = executing;
    }
  } depth{*this, executing_};

  Regs code = r;
  if (depth_ > 0) {
    code.ss = nesting.saved.ss;
    code.sp = nesting.saved.sp;
  } else {
    code.ss = kCpuSeg;
    code.sp = kCpuStackTop;
  }
  ++depth_;
  uint16_t returnSp = code.sp;
  uint16_t flags = uint16_t((r.flags & ~kFlagIF) | (m_.interruptsEnabled() ? kFlagIF : 0));
  if (frame == CallFrame::Interrupt) e.push(code, uint16_t((r.flags & ~kFlagIF) | (callerIf ? kFlagIF : 0)));
  e.push(code, kCpuSeg);
  e.push(code, kCpuReturnStub);
  code.flags = flags;
  code.cs = target.seg;
  code.ip = target.off;
  e.write(code);
  e.run(returnSp);

  Regs out = e.read();
  uint16_t cs = r.cs, ip = r.ip, ss = r.ss;
  uint32_t esp = r.esp;
  r = out;
  r.cs = cs;
  r.ip = ip;
  r.ss = ss;
  r.esp = esp;
}

void Cpu::start(const Regs& r) {
  Engine& e = engine();
  Nesting nesting(e, executing_, depth_ > 0);
  struct Depth {
    Cpu& c;
    bool executing;
    ~Depth() {
      --c.depth_;
      c.executing_ = executing;
    }
  } depth{*this, executing_};
  ++depth_;
  e.write(r);
  e.run(std::nullopt);
  throw MachineFault("a program's code came back to the machine");  // run() does not return without a caller
}

}  // namespace pc
