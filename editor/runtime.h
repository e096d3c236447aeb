// KAVELO's language runtime: ending the program. Every end goes through DOS's terminate
// function, which runs the program's exit chain first (the toolkit's exit handler among them).
#pragma once

#include <cstdint>

#include "platform/dos/dos_call.h"
#include "platform/machine/machine.h"

namespace kavelo {

// Ends the program with the exit code; run-time errors (203: heap overflow) end it the same way.
[[noreturn]] inline void Halt(pc::Machine& m, uint8_t exitCode) {
  pc::Regs r;
  r.ah = 0x4C;
  r.al = exitCode;
  pc::dosCall(m, r);
  throw pc::MachineFault("INT 21h AH=4Ch returned");  // DOS never returns from 4Ch
}

}  // namespace kavelo
