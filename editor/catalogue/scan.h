// The start-up scan: finds the media, checks the prerequisites, and builds the catalogue of
// groups and packages with their start-up states, titles, versions and descriptions.
#pragma once

#include "editor/catalogue/catalogue.h"

namespace kavelo {

void ScanMedia(Kavelo& k);
// True (and MediaDir set) when Dir holds BASE\COMMAND.ZIP or BASE\KERNEL.ZIP.
bool ProbeMedia(Kavelo& k, const ShortStr& Dir);
// The last non-empty line of the program's .DAT file beside it, trimmed; "" without one.
ShortStr ReadMediaHint(Kavelo& k);
void AddSetupSourcePackage(Kavelo& k, CatalogueNode* G, const ShortStr& GroupName, const ShortStr& PackageName);
void AddInstalledOnlyPackages(Kavelo& k, CatalogueNode* IG);

}  // namespace kavelo
