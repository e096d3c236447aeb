// COMMAND.COM, the platform's command interpreter: "/C line" runs one command line (ECHO, a
// batch file, or a program found in the current directory or along PATH). Not a full shell.
#pragma once

#include "platform/dos/program.h"

namespace pc {

ProgramInfo commandInterpreterProgram();

}  // namespace pc
