// The text files the editor writes: the installer's package lists (OK in Lists, Config and
// Installer mode) and customization files (the w and r keys), with the customization reader.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;

// One section (State 2, 3 or 4) of an installer package list; with Headers the file header
// (section 2) and the section title, appending to an existing file for sections 3 and 4.
void WriteInstallerList(Kavelo& k, const ShortStr& Path, uint8_t Section, bool Headers);
// OK in Lists and Config mode: every list file of the run mode, then RestoreScreen.
void WriteBuildLists(Kavelo& k);
// OK in Installer mode: %TEMP%\KAVELO.LST with the packages in state 2, then RestoreScreen.
void WriteInstallerSelection(Kavelo& k);

// The additions section (a new file), or the removals section (added to its end).
void WriteCustomization(Kavelo& k, const ShortStr& Path, bool Removals);
// Applies a customization file's "+" and "-" lines to the catalogue as pending changes.
void ReadCustomization(Kavelo& k, const ShortStr& Path, bool IncludeRemovals);

}  // namespace kavelo
