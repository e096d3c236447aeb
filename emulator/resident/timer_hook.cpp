// TimerHook (INT 08h): after the previous handler, the cascade line that carries IRQ 8 is
// opened again, whatever a program did to the master's mask.
#include "emulator/resident/resident.h"

namespace pellar {

void TimerHook(pc::Machine& m, pc::Regs& r) {
  const SegmentView code(m, r.cs);
  m.callInterrupt(code.get(cfg::kSavedInt08), r);
  m.cli();
  const uint8_t mask = m.in(0x21);
  if (mask & 0x04) m.out(0x21, uint8_t(mask & ~0x04));
}

}  // namespace pellar
