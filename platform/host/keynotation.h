// The --keys notation: ordinary characters as they stand, special keys in braces ({Enter},
// {F1}, {C-Left}, {C-A}) and {{ for a brace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/hw/keyboard.h"

namespace pc {

struct KeyParse {
  std::vector<KeyStroke> keys;
  std::string error;  // empty when the whole text was understood
};

KeyParse parseKeyNotation(std::string_view text);

// The notation as --help explains it.
extern const char* const kKeyNotationHelp;

}  // namespace pc
