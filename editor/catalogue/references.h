// The reference list: installed packages (Manager mode) or the lines of the installer's package
// lists (the other modes), from which every media package takes its start-up state.
#pragma once

#include "editor/catalogue/catalogue.h"

namespace kavelo {

void LoadReferenceLists(Kavelo& k);
// Puts Prefix + line at the front of the list for every list line of the file.
void ReadReferenceList(Kavelo& k, const ShortStr& FileName, const ShortStr& Prefix);
// Key is GROUP\PACKAGE in upper case.
bool IsReferenced(Kavelo& k, const ShortStr& Key);
// 2, 3 or 4 for the BASE, ALL or EXTRA list that names Key first; 0 when none does.
uint8_t ListMembership(Kavelo& k, const ShortStr& Key);
// Empties the list.
void FreeReferenceList(Kavelo& k);

}  // namespace kavelo
