/*
 * Splits batch text into lines, fills in arguments and variables, and takes a command line apart
 * into a command word and its tail. The functions work on strings alone and share no state;
 * variable values come in through the caller's lookup.
 */
#include "platform/shell/batch.h"

#include <cctype>

namespace pc::shell {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Ends a command word as DOS does ("ECHO." and "CD\" are a command and its argument).
bool endsCommand(char c) { return isBlank(c) || c == '/' || c == '.' || c == '\\' || c == '+' || c == '='; }
}  // namespace

std::optional<std::string> substituteArguments(std::string_view line, const std::vector<std::string>& args,
                                               const Lookup& lookup) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // Tested on every turn, so the text can overshoot by no more than one inserted value before
    // work stops. The test after the loop catches an overshoot on the last turn; exactly 127
    // characters pass.
    if (out.size() > kMaxLine) return std::nullopt;
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out.push_back(c);
      continue;
    }
    char n = line[i + 1];
    if (n == '%') {
      out.push_back('%');
      ++i;
    } else if (n >= '0' && n <= '9') {
      // One digit is taken, so "%10" is argument 1 followed by "0".
      size_t k = size_t(n - '0');
      if (k < args.size()) out += args[k];
      ++i;
    } else if (size_t end = line.find('%', i + 1); lookup && end != std::string_view::npos && end > i + 1) {
      // The value is not scanned again, so a "%" inside it stays as it is. Moving to the closing
      // "%" lets the loop step past it.
      out += lookup(upperCase(line.substr(i + 1, end - i - 1))).value_or("");
      i = end;
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > kMaxLine) return std::nullopt;
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string cur;
  bool pending = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == 0x1A) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      pending = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    cur.push_back(c);
    pending = true;
  }
  // Keeps a last line that has no line end: "A" CR LF "B" gives two lines, "A" CR LF just one.
  if (pending) lines.push_back(std::move(cur));
  return lines;
}

CommandLine parseCommandLine(std::string_view line) {
  CommandLine cl;
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '@') {
    cl.quiet = true;
    ++i;
    while (i < line.size() && isBlank(line[i])) ++i;
  }
  size_t start = i;
  // A path may hold "\" and "."; only a blank or "/" ends it, unless it is ECHO-like.
  while (i < line.size() && !isBlank(line[i]) && line[i] != '/') ++i;
  std::string word(line.substr(start, i - start));
  // "ECHO." and "CD\" keep their punctuation in the tail.
  static const char* const kInternal[] = {"ECHO", "CD", "CHDIR", "DIR", "TYPE", "SET", "PATH", "EXIT", "REM"};
  size_t cut = 0;
  while (cut < word.size() && !endsCommand(word[cut])) ++cut;
  // Only the words listed are cut short: "ECHO.HI" becomes "ECHO" and ".HI", while "C:\BIN\X.EXE"
  // stays whole because "C:" is not among them. Moving i back leaves the punctuation in the tail.
  if (cut < word.size() && cut > 0) {
    std::string head = upperCase(word.substr(0, cut));
    for (const char* name : kInternal)
      if (head == name) i = start + cut;
  }
  cl.command = std::string(line.substr(start, i - start));
  cl.tail = std::string(line.substr(i));
  return cl;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (isBlank(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string upperCase(std::string_view s) {
  std::string out(s);
  // Without the cast, a character above 7Fh could reach toupper as a negative number, which it
  // does not accept.
  for (char& c : out) c = char(std::toupper((unsigned char)c));
  return out;
}

}  // namespace pc::shell
