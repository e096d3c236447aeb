// The host side of a StrRef: its block in the heap budget, its place in the services' store of
// live copies (which frees whatever is left at the end of a run), and the text.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct StrBlock {
  uint32_t address = 0;
  uint32_t Slot = 0;  // its place in Services::strings
  ShortStr text;
};

}  // namespace kavelo
