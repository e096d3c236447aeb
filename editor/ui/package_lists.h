// The text files the editor writes: the installer's package lists (OK in Lists, Config and
// Installer mode) and customization files (the w and r keys), with the customization reader.
// Every file is written whole or not at all (services/file_replace.h).
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;

// An installer package list with the first `Sections` of the sections BASE (State 2), ALL (3)
// and EXTRA (4); with Headers the file header and each section's title, without them the
// reference lines alone. 0, or the DOS error that kept the file from being written.
uint16_t WriteInstallerList(Kavelo& k, const ShortStr& Path, int Sections, bool Headers);
// OK in Lists and Config mode: every list file of the run mode, then RestoreScreen. The exit
// code: 0, or kUnfinishedExitCode after a line for each file that could not be written.
uint8_t WriteBuildLists(Kavelo& k);
// OK in Installer mode: %TEMP%\KAVELO.LST with the packages in state 2, then RestoreScreen;
// the exit code as for WriteBuildLists (the screen is cleared for the message).
uint8_t WriteInstallerSelection(Kavelo& k);
// The line OK writes for a file it could not write: 'Cannot write PKG_BASE.LST: access denied.'
void WriteNotWritten(Kavelo& k, const ShortStr& Path, uint16_t Error);

// The header, the additions section and, with IncludeRemovals, the removals section of the
// pending changes; 0, or the DOS error that kept the file from being written.
uint16_t WriteCustomization(Kavelo& k, const ShortStr& Path, bool IncludeRemovals);
// Applies a customization file's "+" and "-" lines to the catalogue as pending changes. 0, also
// when there is no such file (nothing changes then); else the DOS error of a file that exists
// but could not be read (the lines read before it stay applied).
uint16_t ReadCustomization(Kavelo& k, const ShortStr& Path, bool IncludeRemovals);

}  // namespace kavelo
