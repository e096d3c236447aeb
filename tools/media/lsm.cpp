/*
 * Reads the version and description out of LSM text, and rewrites that text as the head of a
 * package information file. Both jobs walk the same split lines and stop at the first End line, so
 * they agree on where the metadata ends. The helpers pass views into the caller's text, which must
 * outlive them; only the results are copied into strings.
 */
#include "tools/media/lsm.h"

#include <array>
#include <cctype>
#include <vector>

namespace ordane::media {

namespace {

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    // CR LF counts as one line end; stepping over the CR alone would add an empty line after each
    // line of a DOS file.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
  return true;
}

// The keys KAVELO recognises: any of them ends a description.
constexpr std::array<std::string_view, 15> kKeys = {"Title",         "Version",        "Author",      "Copying-policy",
                                                    "Total-size",    "Total-files",    "Source-size", "Source-files",
                                                    "Maintained-by", "Entered-date",   "Platforms",   "Keywords",
                                                    "Primary-site",  "Alternate-site", "Description"};

// The key of a key line and its value; an empty key for any other line.
std::pair<std::string_view, std::string_view> keyOf(std::string_view line) {
  std::string_view t = trim(line);
  for (std::string_view key : kKeys)
    if (t.size() > key.size() && t[key.size()] == ':' && sameWord(t.substr(0, key.size()), key)) {
      // The key is returned in the table's spelling, so readLsm can compare it with == however the
      // file wrote it. "Version : 1" is no key line, since the colon must follow directly.
      std::string_view value = trim(t.substr(key.size() + 1));
      return {key, value == "-" ? std::string_view() : value};
    }
  return {};
}

// Joins with one blank and ignores blank lines: "One", "  two", "" and "three" become "One two
// three".
void addWords(std::string& to, std::string_view words) {
  words = trim(words);
  if (words.empty()) return;
  if (!to.empty()) to += ' ';
  to += words;
}

}  // namespace

LsmFacts readLsm(std::string_view text) {
  LsmFacts facts;
  bool inBlock = false, inDescription = false;
  for (std::string_view line : lines(text)) {
    if (sameWord(trim(line), "END")) {
      facts.hasEnd = true;
      break;
    }
    if (sameWord(trim(line), "BEGIN3")) {
      inBlock = true;
      continue;
    }
    auto [key, value] = keyOf(line);
    if (!key.empty()) {
      // Any known key ends the description, while an unknown one such as "Note: x" is taken as
      // more of its text.
      inDescription = false;
      // The version counts even before Begin3, and a later one replaces it; the description needs
      // the block.
      if (key == "Version") facts.version = std::string(value);
      if (key == "Description" && inBlock) {
        addWords(facts.description, value);
        inDescription = true;
      }
    } else if (inDescription) {
      addWords(facts.description, line);
    }
  }
  // A TAB would split the index line's fields.
  for (std::string* field : {&facts.version, &facts.description})
    for (char& c : *field)
      if (c == '\t') c = ' ';
  return facts;
}

std::string pkginfoHead(std::string_view lsm) {
  std::string out;
  bool ended = false;
  for (std::string_view line : lines(lsm)) {
    out.append(line).append("\r\n");
    if (sameWord(trim(line), "END")) {
      ended = true;
      break;
    }
  }
  if (!ended) out += "End\r\n";
  return out;
}

}  // namespace ordane::media
