// A program's way into DOS: INT 21h with a set of registers, and the two vector functions.
// Every program makes its own calls (with its own buffers and records), each through these.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

// INT 21h with these registers; the registers DOS returns (CF set: AX is the error code).
inline Regs dosCall(Machine& m, Regs r) {
  m.intr(0x21, r);
  return r;
}

// AH=35h: the handler of interrupt `n`.
inline FarPtr dosGetVector(Machine& m, uint8_t n) {
  Regs r;
  r.ah = 0x35;
  r.al = n;
  r = dosCall(m, r);
  return FarPtr(r.es, r.bx);
}

// AH=25h: makes `handler` the handler of interrupt `n`.
inline void dosSetVector(Machine& m, uint8_t n, FarPtr handler) {
  Regs r;
  r.ah = 0x25;
  r.al = n;
  r.ds = handler.seg;
  r.dx = handler.off;
  dosCall(m, r);
}

}  // namespace pc
