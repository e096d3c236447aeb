// The built-in programs of the executables: the deliverables and the platform's own programs,
// as DOS finds them on drive Z:.
#pragma once

#include "platform/dos/program.h"

namespace ordane {

pc::ProgramRegistry builtInPrograms();

}  // namespace ordane
