// VOLKIT.EXE: the distribution's command-line package manager. It installs a package from
// its ZIP archive under %DOSDIR% and removes an installed one, keeping the list of each
// package's files in %DOSDIR%\PACKAGES. Command line and formats: volkit.md.
#pragma once

#include "platform/dos/program.h"

namespace pc {

ProgramInfo volkitProgram();

}  // namespace pc
