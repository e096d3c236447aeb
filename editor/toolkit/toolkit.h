// The text-mode toolkit's program-wide state: screen, window, cursor, colours, event queue,
// line editor and text device. (Filled in by the toolkit.)
#pragma once

#include "platform/machine/machine.h"

namespace kavelo {

struct Toolkit {
  explicit Toolkit(pc::Machine& machine) : m(machine) {}
  pc::Machine& m;
};

}  // namespace kavelo
