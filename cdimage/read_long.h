// READ LONG: sectors of a unit's image file read through DOS from inside the driver.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace trovelle {

// Serves the READ LONG request at `request` for the unit whose record is at `unit` (both in
// the driver segment `seg`'s view). Returns 0 or the error code for the status word.
uint8_t readLong(pc::Machine& m, uint16_t seg, pc::FarPtr request, pc::FarPtr unit);

}  // namespace trovelle
