/*
 * Picks switches and image names out of a DOS command tail without keeping any state. A switch
 * search starts afresh at the front of the tail each time, while the image scan resumes at a
 * position the caller holds. Both use the same helpers to decide where an image name ends.
 */
#include "cdimage/command_line.h"

namespace trovelle {

namespace {

bool isSwitchChar(char c) { return c == '/' || c == '-'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
// "/" ends a name but "-" does not, so "/F:A.ISO/Q" gives the name A.ISO and then the switch Q.
bool endsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '/'; }

// Whether an /F: option starts at the switch character at `i`.
bool isImageOption(std::string_view tail, size_t i) {
  return i + 2 < tail.size() && upper(tail[i + 1]) == 'F' && tail[i + 2] == ':';
}

size_t endOfName(std::string_view tail, size_t from) {
  while (from < tail.size() && !endsName(tail[from])) ++from;
  return from;
}

}  // namespace

SwitchHit findSwitch(std::string_view tail, char letter) {
  bool anySwitch = false;
  size_t i = 0;
  while (i < tail.size()) {
    if (!isSwitchChar(tail[i])) {
      ++i;
      continue;
    }
    anySwitch = true;
    if (i + 1 >= tail.size()) break;
    if (upper(tail[i + 1]) == letter) return {SwitchScan::Found, i + 1};
    i = isImageOption(tail, i) ? endOfName(tail, i + 3) : i + 1;
  }
  // A tail with no switch character at all is told apart because runTrovelle answers it with the
  // help text.
  return {anySwitch ? SwitchScan::NotFound : SwitchScan::NoSwitches, 0};
}

std::optional<ImageOption> nextImageOption(std::string_view tail, size_t& pos) {
  size_t i = pos;
  while (i < tail.size()) {
    if (!isSwitchChar(tail[i]) || i + 1 >= tail.size()) {
      ++i;
      continue;
    }
    if (!isImageOption(tail, i)) {
      ++i;
      continue;
    }
    size_t start = i + 3;
    ImageOption option;
    if (start < tail.size() && tail[start] == '?') {
      option.ignoreInvalid = true;
      ++start;
    }
    // With "/F:?A.ISO /Q", `start` is 4 and `end` is 9: the name is A.ISO and the next scan begins
    // at the blank.
    size_t end = endOfName(tail, start);
    option.name = std::string(tail.substr(start, end - start));
    pos = end;
    return option;
  }
  pos = tail.size();
  return std::nullopt;
}

}  // namespace trovelle
