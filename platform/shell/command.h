// COMMAND.COM, the platform's command interpreter, as DOS users know it from DOS 5 and 6:
// "/C line" runs one command line; without it, the prompt runs the lines typed until EXIT,
// and /P runs C:\AUTOEXEC.BAT first. A line is an internal command (internal_commands.h), a
// drive change, a batch file or a program found in the current directory or along PATH, with
// redirections (<, >, >>) and pipes (|).
#pragma once

#include "platform/dos/program.h"

namespace pc {

ProgramInfo commandInterpreterProgram();

}  // namespace pc
