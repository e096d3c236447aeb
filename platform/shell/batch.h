// The text side of batch files and command lines, free of DOS calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

// The longest command line DOS takes: its buffer holds 127 characters and the CR.
inline constexpr size_t kMaxLine = 127;

// The value of an environment variable by its upper-case name; nothing when it is not set.
using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

// Replaces %0 to %9 by the arguments (missing ones by nothing) and %% by %; with `lookup`, also
// %NAME% by the variable's value (nothing when it is not set), as batch files have it. Every
// other % stays as it is. No result when the line would grow longer than kMaxLine (it is not
// built further: a batch file that passes its arguments on doubled cannot grow without end).
std::optional<std::string> substituteArguments(std::string_view line, const std::vector<std::string>& args,
                                               const Lookup& lookup = nullptr);

// The lines of a batch file, split at CR LF, LF or CR; an end-of-file byte (1Ah) ends the text.
std::vector<std::string> splitLines(std::string_view text);

// A command line taken apart: the command word and the rest of the line behind it (the
// command tail a program gets, leading blank included). An internal command's word ends also
// at ".", "\", "+" and "=" ("CD\", "ECHO.", "CD..").
struct CommandLine {
  std::string command;
  std::string tail;
  bool quiet = false;  // the line began with "@"
};
CommandLine parseCommandLine(std::string_view line);

// The blank-separated words of a text.
std::vector<std::string> words(std::string_view text);

std::string upperCase(std::string_view s);

}  // namespace pc::shell
