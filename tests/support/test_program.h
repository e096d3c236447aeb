// A built-in DOS program whose main is a function of the test, for the program drive Z: or
// to be started directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dos/program.h"
#include "platform/machine/machine.h"

namespace ordane::test {

// The program's main: the machine, the entry registers (DS = ES = the PSP) and the program
// itself (its exit chain and exit code). The value returned is the exit code.
using ProgramMain = std::function<int(pc::Machine&, pc::Regs&, pc::Program&)>;

pc::ProgramInfo testProgram(std::string fileName, ProgramMain main, uint16_t paragraphs = 0x100);

}  // namespace ordane::test
