// The editor's start-up sequence and main loop.
#pragma once

#include <cstdint>

namespace kavelo {

struct Kavelo;

// Returns only when OK has done its work, with the program's exit code (0, or 101 when OK could
// not do all of it); every other way out ends the program from inside.
uint8_t EditorMain(Kavelo& k);

}  // namespace kavelo
