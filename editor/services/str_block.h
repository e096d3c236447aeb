// The host side of a StrRef: its block in the heap budget, its place in the services' list of
// live copies (so that whatever is left at the end of a run is freed), and the text.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct StrBlock {
  uint32_t address;
  StrBlock* prev;
  StrBlock* next;
  ShortStr text;
};

}  // namespace kavelo
