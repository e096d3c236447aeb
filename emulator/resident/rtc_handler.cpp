// RtcHandler: the real-time clock's periodic interrupt, 4096 times a second while IRQ 8 is
// unmasked, gives the emulator its tick. The previous INT 70h handler is not called.
#include "emulator/mpu/mpu.h"
#include "emulator/resident/private_stack.h"
#include "emulator/resident/resident.h"

namespace pellar {

void RtcHandler(pc::Machine& m, pc::Regs& r) {
  const SegmentView code(m, r.cs);
  SwitchToPrivateStack(code, r);
  code.set(cfg::kSavedEax, r.eax);
  // Under EMM386 the emulator's own port accesses from here are trapped like any other and
  // must reach the hardware.
  code.set(cfg::kEmulationActive, 0);
  {
    const pc::Regs saved = r;
    r.ds = dataSegmentOf(r.cs);
    mpu::TimerTick(SegmentView(m, r.ds), false);
    r = saved;
  }
  code.set(cfg::kEmulationActive, 1);
  ReadCmos(m, 0x0C);  // clears the clock's interrupt flags; selecting 0Dh lets NMI through
  m.out(0xA0, 0x20);
  m.out(0x20, 0x20);
  r.eax = code.get(cfg::kSavedEax);
  ReturnToCallerStack(code, r);
}

}  // namespace pellar
