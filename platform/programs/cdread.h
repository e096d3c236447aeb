// CDREAD.COM: a stand-in for a CD-ROM redirector. It finds a CD-ROM device driver by name and
// calls its strategy and interrupt routines itself with request headers it builds, then reads
// the ISO 9660 or High Sierra volume on the unit. Output format: cdread.md.
#pragma once

#include "platform/dos/program.h"

namespace pc {

ProgramInfo cdreadProgram();

}  // namespace pc
