// The group index INDEX.LST: the group's title and every package's version and description.
#pragma once

#include "editor/catalogue/catalogue.h"

namespace kavelo {

// Reads G's index once (while G's NeedsLoad is set).
void ReadGroupIndex(Kavelo& k, CatalogueNode* G);

}  // namespace kavelo
