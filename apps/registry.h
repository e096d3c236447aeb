// The built-in programs of each executable, as DOS finds them on drive Z:: the platform's
// command interpreter and the executable's own program (the three programs share no code,
// so each executable carries only its own).
#pragma once

#include <cstdint>

#include "platform/dos/program.h"

namespace ordane {

// COMMAND.COM, which every executable has.
pc::ProgramRegistry platformPrograms();

// KAVELO's heap budget in bytes: 204,800, or the host environment variable KAVELO_HEAP (for
// tests; the program keeps it within its limits).
uint32_t kaveloHeapBudget();

}  // namespace ordane
