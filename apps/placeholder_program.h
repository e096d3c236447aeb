// A stand-in for a program of the distribution that has no code yet: it prints its name
// through DOS and ends with exit code 0.
#pragma once

#include <string>

#include "platform/dos/program.h"

namespace ordane {

pc::ProgramInfo placeholderProgram(std::string fileName, std::string message);

}  // namespace ordane
