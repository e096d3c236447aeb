/*
 * Splits a command tail into words at spaces and tabs and upper-cases ASCII text.
 */
#include "platform/programs/command_words.h"

namespace pc {

std::vector<std::string> commandWords(std::string_view tail) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    // Trailing blanks leave start equal to i, so no empty word is added.
    if (i > start) out.emplace_back(tail.substr(start, i - start));
  }
  return out;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

}  // namespace pc
