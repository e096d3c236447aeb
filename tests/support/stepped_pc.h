// A stepped PC for a test: the machine, the BIOS with its screen, and DOS as configured (its
// drives, built-in programs and where the CON device's output goes).
#pragma once

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace ordane::test {

struct SteppedPc {
  explicit SteppedPc(pc::DosConfig config = {}, pc::BiosConfig screen = {});
  SteppedPc(const SteppedPc&) = delete;
  SteppedPc& operator=(const SteppedPc&) = delete;

  pc::Machine m;
  pc::Bios bios;
  pc::Dos dos;
};

}  // namespace ordane::test
