// KAVELO's exit codes where more than one part of the editor ends with them.
#pragma once

#include <cstdint>

namespace kavelo {

inline constexpr uint8_t kDoneExitCode = 0;
// OK could not do all of its work: a file it had to write could not be written (nothing of it
// is left half-written), or a package's command line would not fit DOS's command tail.
inline constexpr uint8_t kUnfinishedExitCode = 101;

}  // namespace kavelo
