// The package catalogue: groups, packages and description lines. (Filled in by the catalogue.)
#pragma once

namespace kavelo {

struct Catalogue {};

}  // namespace kavelo
