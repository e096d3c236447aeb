// CDDRIVE.COM: the CD-ROM redirector. It finds CD-ROM device drivers by name in the device
// chain, gives each of their units a drive letter and stays resident, serving the drives to
// DOS through the network redirector interface and answering the CD-ROM extensions on INT 2Fh.
// Command line and behaviour: cddrive.md.
#pragma once

#include "platform/dos/program.h"

namespace pc {

ProgramInfo cddriveProgram();

}  // namespace pc
