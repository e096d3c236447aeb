// The editor's start-up sequence and main loop.
#pragma once

namespace kavelo {

struct Kavelo;

// Returns only when OK has done its work; every other way out ends the program from inside.
void EditorMain(Kavelo& k);

}  // namespace kavelo
