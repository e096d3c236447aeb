// The text side of command lines, free of DOS calls: the command word and its tail, the
// pipes and redirections a line holds, and the words and switches of a command's tail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

// The longest command line DOS takes: its buffer holds 127 characters and the CR.
inline constexpr size_t kMaxLine = 127;

// A command line taken apart: the command word and the rest of the line behind it (the
// command tail a program gets, leading blank included). An internal command's word ends also
// at ".", "\", "+", "=", ";" and "," ("CD\", "ECHO.", "CD..", "PATH=C:\BIN").
struct CommandLine {
  std::string command;
  std::string tail;
  bool quiet = false;  // the line began with "@"
};
CommandLine parseCommandLine(std::string_view line);

// The parts of a line between its pipe characters "|", as they stand.
std::vector<std::string> splitPipes(std::string_view line);

// What a line's "<", ">" and ">>" name, taken out of it. The last of each kind counts, as in
// DOS; the rest of the line (with what stood after a name) is what runs.
struct Redirections {
  std::string input;   // "<"
  std::string output;  // ">" or ">>"
  bool append = false;
};
struct Redirected {
  std::string line;
  Redirections redirections;
};
// No result when a "<" or ">" names no file.
std::optional<Redirected> takeRedirections(std::string_view line);

// The blank-separated words of a text.
std::vector<std::string> words(std::string_view text);

// A command's tail as internal commands read it: parameters separated by blanks, commas,
// semicolons or "=", and switches, each "/" with what follows it up to the next delimiter or
// "/" ("DIR/W/P" has two). Switches in upper case.
struct Arguments {
  std::vector<std::string> parameters;
  std::vector<std::string> switches;
};
Arguments parseArguments(std::string_view tail);

// A file name made from a template with wildcards, as REN and COPY make one: "?" takes the
// character of `name` at its place, "*" the rest of the part; name and extension each on
// their own, at most 8 and 3 characters.
std::string applyNameTemplate(const std::string& name, const std::string& pattern);

std::string upperCase(std::string_view s);
std::string trim(std::string_view s);
bool isBlank(char c);

}  // namespace pc::shell
