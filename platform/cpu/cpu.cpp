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

// A run of real code from native code, for its lifetime: one level deeper. When real code below
// it waits in native code, that code's registers and the state of its slice come back at the
// end.
struct Cpu::Run {
  Cpu& cpu;
  Engine& e;
  bool executing;
  bool outer;
  Regs saved;
  explicit Run(Cpu& c) : cpu(c), e(c.engine()), executing(c.executing_), outer(c.depth_ > 0) {
    if (outer) saved = e.read();
    ++cpu.depth_;
  }
  ~Run() {
    --cpu.depth_;
    cpu.executing_ = executing;
    if (outer) {
      e.write(saved);
      e.stopAt = e.count;  // the outer slice ends at its next instruction and looks again
      e.sliceEnded = e.refusedInstruction = false;
    }
  }
};

void Cpu::call(FarPtr target, Regs& r, CallFrame frame, bool callerIf) {
  Run run(*this);
  Engine& e = run.e;
  Regs code = r;
  if (run.outer) {
    code.ss = run.saved.ss;
    code.sp = run.saved.sp;
  } else {
    code.ss = kCpuSeg;
    code.sp = kCpuStackTop;
  }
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
  Run run(*this);
  run.e.write(r);
  run.e.run(std::nullopt);
  throw MachineFault("a program's code came back to the machine");  // run() does not return without a caller
}

}  // namespace pc
