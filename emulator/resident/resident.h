// PELLAR's resident frame: the image it leaves in memory, the two trap entries through which
// the memory manager hands over every access to the emulated ports, the interrupt handlers
// and hooks, and the two installation steps. Each handler is an entry stub in the resident
// code and finds its ResidentConfig through the code segment of the call (through DS, the
// code's data alias, in EMM386's ring-0 context) and the data block through the segment or
// selector stored there.
#pragma once

#include <cstdint>
#include <string_view>

#include "emulator/fields.h"
#include "emulator/resident/resident_layout.h"
#include "platform/machine/machine.h"

namespace pellar {

// Writes the resident image at offset 0 of `codeSegment`: the entry stubs (owned by the
// program `psp`), ResidentConfig with its initial values, the ProgramHashTable, the stack and
// a cleared data block.
void PlaceResidentImage(pc::Machine& m, uint16_t codeSegment, uint16_t psp);

// Trap entries: DX = port, CL = 0 for a read (the byte comes back in AL) or another value for
// a write of AL; far return, carry clear when the access was emulated.
void QemmIoCallback(pc::Machine& m, pc::Regs& r);
void Emm386IoHandler(pc::Machine& m, pc::Regs& r);
// Their shared tail: `code` reaches ResidentConfig, writable.
void TrapDispatch(pc::Machine& m, pc::Regs& r, const SegmentView& code);

void RtcHandler(pc::Machine& m, pc::Regs& r);    // INT 70h, 4096 times a second
void SbIrqHandler(pc::Machine& m, pc::Regs& r);  // the Sound Blaster's interrupt vector
void TimerHook(pc::Machine& m, pc::Regs& r);     // INT 08h
void ExecHook(pc::Machine& m, pc::Regs& r);      // INT 21h

// The 16-bit hash of a file name ("abc" and "ABC" both give FC42h).
uint16_t NameHash(std::string_view name);

// Registers the trap entries with the memory manager named in ResidentConfig; false when it
// refuses (carry set).
bool InstallTraps(pc::Machine& m, uint16_t codeSegment);
// INT 08h, INT 21h and INT 70h, and the real-time clock's periodic interrupt at 4096 Hz
// with IRQ 8 masked.
void InstallHooks(pc::Machine& m, uint16_t codeSegment);

// The real-time clock's registers as the handlers reach them: the register is selected with
// NMI masked, and register 0Dh is selected again afterwards.
uint8_t ReadCmos(pc::Machine& m, uint8_t index);
void WriteCmos(pc::Machine& m, uint8_t index, uint8_t value);

}  // namespace pellar
