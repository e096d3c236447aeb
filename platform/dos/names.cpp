/*
 * Converts DOS names between the written form "NAME.EXT", the 11-byte blank-padded field, and the
 * search template in which '?' stands for any character. One table built at compile time both
 * checks and upper-cases characters, so names and patterns accept the same set, wildcards aside.
 * The conversions to and from the padded field check nothing and rely on names that were checked
 * before. Paths are only cut into drive and parts here; the parts are not checked as names.
 */
#include "platform/dos/names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pc::dosnames {

namespace {
// The bytes DOS takes in names: printable ASCII but blanks and "*+,./:;<=>?[\]|.
constexpr std::array<bool, 128> kNameChars = [] {
  std::array<bool, 128> t{};
  for (int c = 0x21; c < 0x80; ++c) t[size_t(c)] = true;
  for (char c : std::string_view("\"*+,./:;<=>?[\\]|")) t[size_t(c)] = false;
  return t;
}();
// Each byte in upper case where DOS takes it in names, 0 where it does not.
constexpr std::array<char, 256> kUpperNameChars = [] {
  // Zero can mean "not allowed" because the NUL byte is itself no name character.
  std::array<char, 256> t{};
  for (int c = 0; c < 0x80; ++c)
    if (kNameChars[size_t(c)]) t[size_t(c)] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}();
}  // namespace

bool validNameChar(char c) {
  // char may be signed; without the cast a byte from 80h up could give a negative index.
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x80 && kNameChars[u];
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::optional<std::string> to83(std::string_view name) {
  // One pass: the name part up to the dot, then at most three more characters.
  size_t n = name.size();
  // Twelve is 8 + dot + 3, and also the size of the buffer below.
  if (n == 0 || n > 12) return std::nullopt;
  char out[12];
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (c == '.' && dot == std::string_view::npos) {
      dot = i;
      out[i] = c;
      continue;
    }
    out[i] = kUpperNameChars[uint8_t(c)];
    if (!out[i]) return std::nullopt;  // also a second dot
  }
  // "README.TXT" has its dot at 6, so a base of 6 and an extension of 3. ".TXT" fails for its
  // empty base.
  size_t base = dot == std::string_view::npos ? n : dot;
  if (base == 0 || base > 8) return std::nullopt;
  if (dot != std::string_view::npos && (n - dot - 1 == 0 || n - dot - 1 > 3)) return std::nullopt;  // "NAME."
  return std::string(out, n);
}

std::array<char, 11> toFcb(std::string_view name83) {
  std::array<char, 11> fcb;
  fcb.fill(' ');
  size_t n = name83.size(), i = 0;
  for (; i < n && name83[i] != '.'; ++i)
    if (i < 8) fcb[i] = name83[i];
  // Without a dot, k starts past the end and the extension stays blank. "AB.C" becomes "AB", six
  // blanks, "C", two blanks.
  for (size_t j = 0, k = i + 1; j < 3 && k < n; ++j, ++k) fcb[8 + j] = name83[k];
  return fcb;
}

std::string fromFcb(const std::array<char, 11>& fcb) {
  // Only trailing blanks are cut; blanks inside a part stay.
  size_t base = 8, ext = 3;
  while (base > 0 && fcb[base - 1] == ' ') --base;
  while (ext > 0 && fcb[8 + ext - 1] == ' ') --ext;
  char out[12];
  std::copy_n(fcb.data(), base, out);
  size_t n = base;
  if (ext) {
    out[n++] = '.';
    std::copy_n(fcb.data() + 8, ext, out + n);
    n += ext;
  }
  return std::string(out, n);
}

namespace {
// Fills `out` (width n) from a pattern part: '*' makes the rest '?'.
bool fillTemplate(std::string_view part, char* out, size_t n) {
  // Characters beyond the width are dropped unchecked, and so is what follows a '*': "A*B" gives
  // "A" and seven '?'.
  for (size_t i = 0, j = 0; i < part.size() && j < n; ++i) {
    char c = part[i];
    if (c == '*') {
      while (j < n) out[j++] = '?';
      break;
    }
    char u = c == '?' ? c : kUpperNameChars[uint8_t(c)];
    if (!u) return false;
    out[j++] = u;
  }
  return true;
}
}  // namespace

std::optional<std::array<char, 11>> toTemplate(std::string_view pattern) {
  std::array<char, 11> t;
  t.fill(' ');
  if (pattern == "." || pattern == "..") {  // the entries themselves
    t[0] = '.';
    if (pattern.size() == 2) t[1] = '.';
    return t;
  }
  // An earlier dot ends up in the base and refuses the pattern. "*" alone leaves the extension
  // blank, so it matches only names without one, unlike "*.*".
  size_t dot = pattern.rfind('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  if (base.find('.') != std::string_view::npos) return std::nullopt;
  if (!fillTemplate(base, t.data(), 8) || !fillTemplate(ext, t.data() + 8, 3)) return std::nullopt;
  return t;
}

bool matchesTemplate(const std::array<char, 11>& tmpl, const std::array<char, 11>& fcb) {
  // '?' also matches the padding blank, so "A?" finds "A".
  for (size_t i = 0; i < 11; ++i)
    if (tmpl[i] != '?' && tmpl[i] != fcb[i]) return false;
  return true;
}

std::optional<SplitPath> splitPath(std::string_view path) {
  SplitPath sp;
  if (path.size() >= 2 && path[1] == ':') {
    char d = upper(path.substr(0, 1))[0];
    if (d < 'A' || d > 'Z') return std::nullopt;
    sp.drive = d;
    path.remove_prefix(2);
  }
  // Looked at after the drive is removed: "C:DIR" is relative, "C:\DIR" absolute.
  sp.absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = i;
    while (j < path.size() && path[j] != '\\' && path[j] != '/') ++j;
    // Doubled, leading and trailing separators yield no part; "." and ".." are kept as parts for
    // the caller.
    if (j > i) sp.parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return sp;
}

}  // namespace pc::dosnames
