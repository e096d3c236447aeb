// TROVELLE.EXE, the CD image driver, as a program DOS can start.
#pragma once

#include "platform/dos/program.h"

namespace trovelle {

pc::ProgramInfo programInfo();

}  // namespace trovelle
