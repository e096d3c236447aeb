// The editor's wait for input: the processor halts until the next hardware interrupt between
// polls of the toolkit's event queue.
#pragma once

#include "editor/toolkit/toolkit.h"

namespace kavelo {

struct Kavelo;

// Fills E with the next event that is not EvNothing.
void WaitForEvent(Kavelo& k, InputEvent& E);

}  // namespace kavelo
