// The DOS and string services' program-wide state: the heap, DosError, the recorded vectors.
// (Filled in by the services; see heap.h, strref.h, dos_services.h.)
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace kavelo {

struct Services {
  explicit Services(pc::Machine& machine) : m(machine) {}
  pc::Machine& m;
};

}  // namespace kavelo
