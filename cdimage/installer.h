// TROVELLE's installer and unloader: the main sequence of a run and its steps.
#pragma once

#include <cstdint>

#include "cdimage/command_line.h"
#include "cdimage/trovelle_state.h"

namespace trovelle {

// The whole run from the version check on. Returns the exit code, or does not return when the
// program stays resident (31h) or unloads (4Ch from the continuation entry).
int runTrovelle(Trovelle& t);

// Opens and checks one image; a good one becomes the next unit.
void addImage(Trovelle& t, const ImageOption& image);

// The figures of the memory report, in bytes.
struct MemoryFigures {
  uint32_t staticBytes = 0;   // PSP part kept, header, variables and routines
  uint32_t dynamicBytes = 0;  // unit records and the rounding to paragraphs
  uint32_t sdaBytes = 0;      // the save buffer
  uint32_t totalBytes = 0;    // all that stays resident, a whole number of paragraphs
};
MemoryFigures memoryFigures(uint16_t units, uint32_t saveBytes);
void showMemoryUsage(Trovelle& t);

// Links the driver behind NUL and moves the resident part down into the PSP.
void linkDriver(Trovelle& t);

// Finds the installed driver, unlinks it and ends its process. Returns 1 when there is none.
int unloadDriver(Trovelle& t);

// The one-character unit number of the per-image line: "0" plus the unit index, so units from 10
// on run past "9" into ":", ";" and the characters after them.
char unitCharacter(uint16_t unit);

}  // namespace trovelle
