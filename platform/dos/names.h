// DOS file names: the 8.3 rules, the 11-byte directory form and wildcard templates, and the
// lexical splitting of DOS paths.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dosnames {

// A byte DOS accepts in a file name. Bytes from 80h up are refused too: host names are
// UTF-8, and a byte of one would not come back as the same host name.
bool validNameChar(char c);

// The upper-case 8.3 form of a name ("readme.txt" -> "README.TXT"), or nothing when the name
// does not fit: empty, a name part longer than 8 or an extension longer than 3, more than one
// dot, or a character DOS refuses. "." and ".." are not names.
std::optional<std::string> to83(std::string_view name);

// The 11-byte directory form, blank-padded: "A.TXT" -> "A       TXT". The name must be 8.3.
std::array<char, 11> toFcb(std::string_view name83);
std::string fromFcb(const std::array<char, 11>& fcb);  // "A       TXT" -> "A.TXT"

// A search pattern's last part as an 11-byte template with '?' for each wildcard position
// ("*.*" -> all '?', "A*.T?T" -> "A???????T?T"). Name parts longer than 8 and extensions
// longer than 3 are cut, as DOS does. Nothing when a character is refused.
std::optional<std::array<char, 11>> toTemplate(std::string_view pattern);
bool matchesTemplate(const std::array<char, 11>& tmpl, const std::array<char, 11>& fcb);

// A DOS path taken apart: "C:\A\..\B.TXT" -> drive 'C', absolute, parts {"A", "..", "B.TXT"}.
// Both "\" and "/" separate; empty parts are dropped. Nothing for a drive that is not a letter.
struct SplitPath {
  char drive = 0;  // upper-case letter, 0 when the path names none
  bool absolute = false;
  std::vector<std::string> parts;
};
std::optional<SplitPath> splitPath(std::string_view path);

// Upper case for the ASCII letters only, as DOS compares names.
std::string upper(std::string_view s);

// Where the last part of a path starts, after its last "\" or "/" (or ":" with `orDrive`);
// 0 when the path is one part.
inline size_t lastPartAt(std::string_view path, bool orDrive = false) {
  size_t i = path.size();
  while (i > 0 && path[i - 1] != '\\' && path[i - 1] != '/' && !(orDrive && path[i - 1] == ':')) --i;
  return i;
}

}  // namespace pc::dosnames
