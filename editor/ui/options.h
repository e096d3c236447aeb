// The command line: it sets the options record and run mode (editor/editor_state.h), and the
// settings directory, prompt file name and removals flag with them.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"

namespace kavelo {

struct Kavelo;

enum CommandLineResult : uint8_t { OptionsRead, HelpRequested, BadArgument };

struct CommandLine {
  CommandLineResult Result = OptionsRead;
  ShortStr Argument;  // for BadArgument: the offending argument exactly as typed
};

// Reads the DOS command tail at PSP:80h into k.opt; see the result for how it ended.
CommandLine ReadCommandLine(Kavelo& k);

}  // namespace kavelo
