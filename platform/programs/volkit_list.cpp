/*
 * Splits the bytes of a list or journal into lines, checks each through packagePath and gives back
 * the paths, or writes paths out as such text. Reading stops at the first line that is refused, so
 * a caller gets the whole list or a message, not a part.
 */
#include "platform/programs/volkit_list.h"

#include "platform/programs/command_words.h"
#include "platform/programs/volkit_paths.h"

namespace pc::volkit {

namespace {

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> lines(std::span<const uint8_t> bytes) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = bytes[i];
    if (b == '\r' || b == '\n') {
      out.push_back(std::move(cur));
      // A moved-from string has no promised content, so it is emptied before the next line is
      // gathered.
      cur.clear();
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (b != 0x1A) {
      cur.push_back(char(b));
    }
  }
  // Text after the last line end still counts as a line.
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

}  // namespace

Result<std::vector<std::string>, std::string> readList(std::span<const uint8_t> bytes) {
  std::vector<std::string> files;
  int number = 0;
  for (const std::string& raw : lines(bytes)) {
    // Skipped lines count too, so the number in a message is the line's place in the file.
    ++number;
    std::string line = trimmed(raw);
    std::string up = upperAscii(line);
    if (line.empty() || up == "BEGIN3" || up == "END") continue;
    PackagePath p = packagePath(line);
    if (p.error.empty() && p.directory) p.error = "names a directory";
    if (!p.error.empty()) return failure("line " + std::to_string(number) + " \"" + printable(line) + "\" " + p.error);
    files.push_back(std::move(p.path));
  }
  return files;
}

std::string listText(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& f : files) text += f + "\r\n";
  return text;
}

}  // namespace pc::volkit
