// PELLAR.EXE, the resident MPU-401 emulator, as a program DOS can start.
#pragma once

#include "platform/dos/program.h"

namespace pellar {

pc::ProgramInfo programInfo();

}  // namespace pellar
