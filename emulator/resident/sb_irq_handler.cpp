// SbIrqHandler: on the Sound Blaster's interrupt vector from the installer's interrupt test
// on. It notes the interrupt, acknowledges the DSP and the interrupt controllers unless the
// running program handles them itself, and chains to the vector it found.
#include "emulator/resident/resident.h"

namespace pellar {

void SbIrqHandler(pc::Machine& m, pc::Regs& r) {
  const SegmentView code(m, r.cs);
  const uint16_t flags = r.flags;
  const bool interrupts = m.interruptsEnabled();
  m.cli();
  code.set(cfg::kSbIrqSeen, 1);
  if (code.get(cfg::kAckSbIrq) != 0) {
    const uint16_t ax = r.ax, dx = r.dx;
    m.in(uint16_t(code.get(cfg::kSbPort) + 0x0E));
    if (code.get(cfg::kSbIrq) >= 8) m.out(0xA0, 0x20);
    m.out(0x20, 0x20);
    r.ax = ax;
    r.dx = dx;
  }
  r.flags = flags;
  m.restoreInterruptFlag(interrupts);
  m.farCall(code.get(cfg::kSavedSbVector), r);
}

}  // namespace pellar
