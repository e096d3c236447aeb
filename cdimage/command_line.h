// TROVELLE's command line: switches ("/" or "-" and a letter, any case) in the DOS command
// tail, and the image names of its /F: options.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trovelle {

enum class SwitchScan { Found = 0, NoSwitches = 1, NotFound = 2 };

struct SwitchHit {
  SwitchScan result = SwitchScan::NoSwitches;
  size_t letter = 0;  // position of the letter when found
};

// Looks for the switch `letter` (upper case) from the start of the tail. The name of an /F:
// option is passed over, so that a "-" inside an image name ("CD-VOL.ISO") is not taken for a
// switch.
SwitchHit findSwitch(std::string_view tail, char letter);

struct ImageOption {
  std::string name;            // as written
  bool ignoreInvalid = false;  // "?" in front of the name
};

// The next /F: option at or after `pos`; `pos` moves past its name. /F without ":" is passed
// over.
std::optional<ImageOption> nextImageOption(std::string_view tail, size_t& pos);

}  // namespace trovelle
