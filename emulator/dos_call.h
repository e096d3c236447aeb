// PELLAR's way into DOS: INT 21h with a set of registers, and the vector functions.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pellar {

inline pc::Regs dosCall(pc::Machine& m, pc::Regs r) {
  m.intr(0x21, r);
  return r;
}

inline pc::FarPtr dosGetVector(pc::Machine& m, uint8_t n) {
  pc::Regs r;
  r.ah = 0x35;
  r.al = n;
  r = dosCall(m, r);
  return pc::FarPtr(r.es, r.bx);
}

inline void dosSetVector(pc::Machine& m, uint8_t n, pc::FarPtr handler) {
  pc::Regs r;
  r.ah = 0x25;
  r.al = n;
  r.ds = handler.seg;
  r.dx = handler.off;
  dosCall(m, r);
}

}  // namespace pellar
