// MPUPLAY.COM: plays a Standard MIDI File (format 0 or 1) through an MPU-401, in UART mode or
// in intelligent mode, as the music drivers of DOS programs do. Command line and behaviour:
// mpuplay.md.
#pragma once

#include <string>

#include "platform/dos/program.h"

namespace pc {

// `fileName` is the name DOS finds it by on drive Z:; another name lets a test run it as a
// program of that name.
ProgramInfo mpuplayProgram(std::string fileName = "MPUPLAY.COM");

}  // namespace pc
