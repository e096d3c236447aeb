/*
 * Takes command lines and tails apart as text and puts file names together from templates. Each
 * function works only on what it is given and returns strings of its own, so a result outlives the
 * line it came from and the order of calls does not matter. The one tie to the rest of the shell
 * is parseCommandLine, which looks up internal commands to decide where a command word ends. Two
 * sets of separators are at work: endsCommand for the end of an internal command's word,
 * isDelimiter for the gaps between parameters.
 */
#include "platform/shell/command_line.h"

#include <cctype>

#include "platform/shell/internal_commands.h"

namespace pc::shell {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

namespace {
// Ends an internal command's word as DOS does ("ECHO." and "CD\" are a command and its argument).
bool endsCommand(char c) {
  return isBlank(c) || c == '/' || c == '.' || c == '\\' || c == '+' || c == '=' || c == ';' || c == ',';
}
bool isDelimiter(char c) { return isBlank(c) || c == ',' || c == ';' || c == '='; }
}  // namespace

CommandLine parseCommandLine(std::string_view line) {
  CommandLine cl;
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  // Blanks are skipped on both sides of the "@", so " @ ECHO" still gives the word ECHO.
  if (i < line.size() && line[i] == '@') {
    cl.quiet = true;
    ++i;
    while (i < line.size() && isBlank(line[i])) ++i;
  }
  size_t start = i;
  // A path may hold "\" and "."; only a blank or "/" ends it, unless it is an internal command.
  while (i < line.size() && !isBlank(line[i]) && line[i] != '/') ++i;
  std::string word(line.substr(start, i - start));
  size_t cut = 0;
  while (cut < word.size() && !endsCommand(word[cut])) ++cut;
  // The shorter word counts only when it is an internal command: "ECHO.HI" becomes ECHO with the
  // tail ".HI", while a name such as "GO.BAT" stays whole unless GO is one. A word that starts
  // with such a character, like "\GO", has nothing before it to look up and also stays whole.
  if (cut < word.size() && cut > 0 && findInternalCommand(upperCase(word.substr(0, cut)))) i = start + cut;
  cl.command = std::string(line.substr(start, i - start));
  cl.tail = std::string(line.substr(i));
  return cl;
}

std::vector<std::string> splitPipes(std::string_view line) {
  std::vector<std::string> parts;
  for (;;) {
    size_t bar = line.find('|');
    // Without a bar, substr takes the whole rest, so even an empty line gives one part. Parts may
    // be empty: "A||B" gives "A", "" and "B".
    parts.emplace_back(line.substr(0, bar));
    if (bar == std::string_view::npos) return parts;
    line.remove_prefix(bar + 1);
  }
}

std::optional<Redirected> takeRedirections(std::string_view line) {
  Redirected out;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c != '<' && c != '>') {
      out.line.push_back(c);
      ++i;
      continue;
    }
    bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isBlank(line[i]) && line[i] != '<' && line[i] != '>') ++i;
    // The name is empty at the end of the line or when another "<" or ">" follows directly, as in
    // "DIR > <X".
    if (i == start) return std::nullopt;
    std::string name(line.substr(start, i - start));
    if (c == '<') {
      out.redirections.input = std::move(name);
    } else {
      out.redirections.output = std::move(name);
      // Set together with the name, so the flag belongs to the last output: "A >>X >Y" writes to Y
      // without appending.
      out.redirections.append = append;
    }
  }
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (isBlank(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string holds no defined value; clearing it makes it usable for the next word.
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

Arguments parseArguments(std::string_view tail) {
  Arguments a;
  size_t i = 0;
  while (i < tail.size()) {
    if (isDelimiter(tail[i])) {
      ++i;
      continue;
    }
    // Stepping over the first character before the search keeps a switch's own "/" in its word and
    // makes sure the loop advances. "A/B" gives the parameter "A" and the switch "/B".
    size_t start = i++;
    while (i < tail.size() && !isDelimiter(tail[i]) && tail[i] != '/') ++i;
    std::string word(tail.substr(start, i - start));
    if (word[0] == '/')
      a.switches.push_back(upperCase(word));
    else
      a.parameters.push_back(std::move(word));
  }
  return a;
}

std::string applyNameTemplate(const std::string& name, const std::string& pattern) {
  auto split = [](const std::string& s) {
    size_t dot = s.find('.');
    return std::pair{s.substr(0, dot), dot == std::string::npos ? std::string() : s.substr(dot + 1)};
  };
  // Builds one part by position: "ABC" with "X?*" gives X, then B, then the rest from the third
  // place, "XBC". A "?" beyond the end of the name adds nothing.
  auto part = [](const std::string& from, const std::string& tmpl, size_t width) {
    std::string out;
    for (size_t i = 0; i < tmpl.size() && out.size() < width; ++i) {
      if (tmpl[i] == '*') {
        if (i < from.size()) out += from.substr(i);
        break;
      }
      if (tmpl[i] != '?')
        out.push_back(tmpl[i]);
      else if (i < from.size())
        out.push_back(from[i]);
    }
    // What "*" appended may exceed the width, since the loop checks it only before each template
    // character.
    return out.substr(0, width);
  };
  auto [base, ext] = split(name);
  auto [templateBase, templateExt] = split(pattern);
  std::string b = part(base, templateBase, 8), e = part(ext, templateExt, 3);
  return e.empty() ? b : b + "." + e;
}

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper((unsigned char)c));
  return out;
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace pc::shell
