// COMMAND.COM, the platform's command interpreter: "/C line" runs one command line; without
// it, the prompt ($P$G) runs the lines typed until EXIT, and /P runs C:\AUTOEXEC.BAT first. A
// line is an internal command (ECHO, REM, X:, CD or CHDIR, DIR, TYPE, SET, PATH, EXIT), a
// batch file (with %0 to %9 and the environment's %NAME%) or a program, found in the current
// directory or along PATH. Not a full shell: no redirection, pipes, IF, GOTO or FOR.
#pragma once

#include "platform/dos/program.h"

namespace pc {

ProgramInfo commandInterpreterProgram();

}  // namespace pc
