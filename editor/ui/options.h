// The options record and run mode read from the command line, and the settings directory,
// prompt file name and removals flag set up with them.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;

enum RunMode : uint8_t { Installer = 0, Manager = 1, Lists = 2, Config = 3 };

// The marks shown for State values 0 to 4.
inline constexpr const char* kPackageMarks = " +XUR";
inline constexpr const char* kListMarks = " +BAe";

struct EditorOptions {
  ShortStr StateMarks = kPackageMarks;  // 5 characters, index = State
  kavelo::RunMode RunMode = Manager;
  bool ShowFiles = true;
  bool AutoUpdate = false;
  bool UpdateToggle = false;

  ShortStr SettingsDir;  // the installer's settings directory ending in "\", or ""
  ShortStr EditPath;     // the file name offered by the load and save prompts
  bool IncludeRemovals = false;
};

enum CommandLineResult : uint8_t { OptionsRead, HelpRequested, BadArgument };

struct CommandLine {
  CommandLineResult Result = OptionsRead;
  ShortStr Argument;  // for BadArgument: the offending argument exactly as typed
};

// Reads the DOS command tail at PSP:80h into k.opt; see the result for how it ended.
CommandLine ReadCommandLine(Kavelo& k);

}  // namespace kavelo
