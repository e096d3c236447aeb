// OK in Manager mode: the batch file VOLKIT.BAT and one run of the command interpreter per
// package action; and the package action rule, which the pending-changes view shows ahead.
#pragma once

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;
struct CatalogueNode;

// What OK will do for one package: remove it, install it, or both (remove first).
struct PackageActions {
  bool Remove = false;
  bool Install = false;
};

// The installed test: %DOSDIR%\PACKAGES\<Name>.LST exists (asked afresh on every call).
bool IsPackageInstalled(Kavelo& k, const CatalogueNode* Package);
// The package action rule for a package's State and the installed test.
PackageActions PackageActionFor(Kavelo& k, const CatalogueNode* Package);
// MediaDir\<group>\<package>.zip, with the names as the catalogue holds them.
ShortStr MediaArchivePath(Kavelo& k, const CatalogueNode* Group, const CatalogueNode* Package);

// Clears the screen to a console, writes %TEMP%\VOLKIT.BAT, runs %COMSPEC% /C for every action
// in catalogue order and deletes the batch file. A command interpreter that cannot run ends the
// program with "Aborted." and exit code 100.
void RunPackageManager(Kavelo& k);

}  // namespace kavelo
