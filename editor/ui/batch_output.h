// OK in Manager mode: the batch file VOLKIT.BAT and one run of the command interpreter per
// package action, as the plan of package_plan.h gives them (the pending-changes view shows the
// same plan ahead).
#pragma once

#include <cstdint>

#include "editor/ui/package_plan.h"

namespace kavelo {

struct Kavelo;

// Clears the screen to a console, writes %TEMP%\VOLKIT.BAT, runs %COMSPEC% /C for every action
// in catalogue order and deletes the batch file. A command interpreter that cannot run ends the
// program with "Aborted." and exit code 100. The exit code: 0, or kUnfinishedExitCode when the
// batch file could not be written (then nothing runs) or a package's command line was too long
// for DOS (nothing runs for that package), each with its message.
uint8_t RunPackageManager(Kavelo& k);

}  // namespace kavelo
