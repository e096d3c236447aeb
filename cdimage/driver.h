// The resident CD-ROM driver: its header and routines in memory, and what the routines do.
// The routines find the driver's data through the CS of the call, so a copy of the resident
// part works at its new address.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace trovelle {

// The lead-out address of a volume in Red Book form, packed as the driver stores it: frame in
// the low byte, then second, minute and 0; 255:59:74 for a volume longer than a byte of
// minutes tells.
uint32_t toRedBook(uint32_t sectors);

// Writes the device header (unlinked, no units), zeroed driver variables and the entry stubs
// of the strategy and interrupt routines at offset 0 of `seg`, owned by the program `psp`.
void placeDriver(pc::Machine& m, uint16_t seg, uint16_t psp);

// ES:BX = the request header; stores its address.
void strategyRoutine(pc::Machine& m, pc::Regs& r);
// Processes the stored request; leaves every register as it was.
void interruptRoutine(pc::Machine& m, pc::Regs& r);

}  // namespace trovelle
