// DOS's error codes in words, for the one-line messages that tell the user what went wrong.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

// 'access denied' for 5; 'DOS error 88' for a code without words of its own.
ShortStr DosErrorText(uint16_t Code);

}  // namespace kavelo
