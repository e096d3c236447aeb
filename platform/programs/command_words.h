// What the platform's programs make of their command tail: words split at blanks and tabs, as
// DOS programs split theirs, and ASCII upper case (DOS compares option letters that way).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

std::vector<std::string> commandWords(std::string_view tail);
std::string upperAscii(std::string_view s);

}  // namespace pc
