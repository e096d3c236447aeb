/*
 * Turns names from outside into DOS paths below the DOS directory, or into a reason for refusing
 * them. packagePath() splits an entry name at its separators, puts each part through isDosName()
 * and joins the upper-case parts with "\". The functions keep no state and never touch the disk,
 * so a good result says nothing about whether the file exists.
 */
#include "platform/programs/volkit_paths.h"

#include <array>
#include <cstring>

#include "platform/programs/command_words.h"

namespace pc::volkit {

namespace {

bool nameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's closing zero, so a zero byte has to be ruled out first.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool nameChars(std::string_view s) {
  for (char c : s)
    if (!nameChar(c)) return false;
  return true;
}

// DOS finds a device by its name whatever the extension: C:\BIN\NUL.EXE is the NUL device.
bool isDeviceName(std::string_view base) {
  static constexpr std::array<std::string_view, 13> kDevices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", "CONFIG$"};
  std::string up = upperAscii(base);
  for (std::string_view d : kDevices)
    if (up == d) return true;
  return false;
}

}  // namespace

std::string printable(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if ((unsigned char)c < 0x20 || (unsigned char)c > 0x7E) c = '?';
  return out;
}

bool isDosName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !nameChars(base) || isDeviceName(base)) return false;
  if (dot == std::string_view::npos) return true;
  // The split is at the first dot, so in "A.B.C" the extension is "B.C", which fails because a dot
  // is no name character.
  std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && nameChars(ext);
}

bool isPackageName(std::string_view name) { return name.find('.') == std::string_view::npos && isDosName(name); }

PackagePath packagePath(std::string_view entryName) {
  auto refused = [](std::string why) { return PackagePath{"", false, std::move(why)}; };
  if (entryName.empty()) return refused("has no name");
  if (entryName[0] == '/' || entryName[0] == '\\') return refused("is an absolute path");
  if (entryName.find(':') != std::string_view::npos) return refused("names a drive");
  PackagePath p;
  p.directory = entryName.back() == '/' || entryName.back() == '\\';
  // Just one separator is taken off: "BIN//" becomes "BIN/", whose last part is empty and is
  // refused below.
  if (p.directory) entryName.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t cut = entryName.find_first_of("/\\", start);
    std::string_view part = entryName.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (part == "..") return refused("leaves the DOS directory (\"..\")");
    // This also refuses empty parts, as in "A//B", and the single dot. ".." would fail here too;
    // its own test above gives the clearer message.
    if (!isDosName(part))
      return refused("is not a DOS name (8.3 names of letters, digits and !#$%&'()-@^_`{}~, no device)");
    if (!p.path.empty()) p.path += '\\';
    p.path += upperAscii(part);
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  // Compared after upper-casing and joining, so "packages/x.lst" is caught as well, while a file
  // named PACKAGES.DOC passes.
  if (p.path == "PACKAGES" || p.path.starts_with("PACKAGES\\"))
    return refused("is in PACKAGES, which holds the package manager's own lists");
  return p;
}

}  // namespace pc::volkit
