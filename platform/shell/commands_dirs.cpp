// DIR, CD, MD, RD and VOL.
#include <cstdio>

#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {

// A comma goes before a digit when the digits still to come, itself included, are a multiple of
// three; testing i first keeps a comma from leading the text. 1234567 has seven digits, so commas
// land at i = 1 and i = 4: "1,234,567".
std::string withCommas(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Text as wide as its column or wider comes back whole, so a long value widens the line instead of
// losing characters. The test also keeps the unsigned subtraction from wrapping round.
std::string padLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// "05-31-94" and " 6:22a", as DIR shows a DOS date and time.
std::string dateText(uint16_t date) {
  char b[16];
  // The day is in bits 0-4, the month in bits 5-8 and the years since 1980 above them: 1CBFh is
  // year 14, month 5, day 31, so "05-31-94". The remainder keeps two digits, so 2000 shows as
  // "00".
  std::snprintf(b, sizeof b, "%02u-%02u-%02u", (date >> 5) & 15u, date & 31u, (1980u + (date >> 9)) % 100);
  return b;
}
std::string timeText(uint16_t time) {
  // The hour is in the top five bits and the minute in the next six; the seconds below them are
  // dropped. 32C0h gives 6 and 22.
  unsigned hour = time >> 11, minute = (time >> 5) & 63;
  char b[16];
  // Hours 0 and 12 both show as 12, with "a" and "p" to tell them apart; 13 becomes " 1" with "p".
  std::snprintf(b, sizeof b, "%2u:%02u%c", hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
  return b;
}

// One line of DIR: name and extension in their columns, size or <DIR>, date, time.
std::string entryLine(const dosrt::Entry& e) {
  size_t dot = e.name.find('.');
  std::string base = e.name.substr(0, dot), ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
  // These two names begin with a dot, so the split above would leave them an empty base; the whole
  // name goes back into the first column.
  if (e.name == "." || e.name == "..") base = e.name, ext.clear();
  // Both forms fill 14 columns, a space and 13 for the marker or 14 for the number, so the dates
  // line up.
  std::string size =
      e.isDirectory() ? " " + padRight(std::string(msg::kDirMarker), 13) : padLeft(withCommas(e.size), 14);
  return padRight(base, 8) + " " + padRight(ext, 3) + size + " " + dateText(e.date) + "  " + timeText(e.time);
}

// The drive a path names ("D:..."), else the current one; upper case.
char driveOf(Shell& sh, const std::string& path) {
  // The letter is not checked here: "1:x" gives '1', which driveExists then refuses.
  if (path.size() >= 2 && path[1] == ':') return char(std::toupper((unsigned char)path[0]));
  return char('A' + sh.dos.currentDrive());
}

// The range test comes first, so currentPath is asked only about a real drive letter. A drive
// exists if DOS can tell its current directory.
bool driveExists(Shell& sh, char drive) { return drive >= 'A' && drive <= 'Z' && sh.dos.currentPath(drive).ok(); }

// The volume lines that DIR and VOL begin with.
void volumeLines(Shell& sh, char drive) {
  auto label = sh.dos.findFirst(std::string(1, drive) + ":\\*.*", dosattr::kLabel);
  std::string head = std::string(msg::kVolumeIn) + drive;
  // The entry's own attribute is tested as well, so that an entry of another kind is not shown as
  // the label.
  if (label && (label->attributes & dosattr::kLabel)) {
    std::string name = label->name;
    // A label of more than eight characters comes back in the form of a file name, with a dot
    // after the eighth: "GAMESDIS.K01" is shown as "GAMESDISK01". The size test must come first to
    // keep name[8] in range.
    if (name.size() > 8 && name[8] == '.') name.erase(8, 1);
    say(sh, head + std::string(msg::kVolumeIs) + name);
  } else {
    say(sh, head + std::string(msg::kVolumeNoLabel));
  }
}

// The one parameter of a command that takes a path; false (and the message) when there is
// none, more than one, or a switch.
bool onePath(Shell& sh, std::string_view tail, std::string& path) {
  Arguments a = parseArguments(tail);
  if (!a.switches.empty()) {
    fail(sh, msg::withName(msg::kInvalidSwitch, a.switches[0]));
    return false;
  }
  if (a.parameters.empty()) {
    fail(sh, msg::kRequiredParameterMissing);
    return false;
  }
  if (a.parameters.size() > 1) {
    fail(sh, msg::withName(msg::kTooManyParameters, a.parameters[1]));
    return false;
  }
  // The path is set only on success, so a caller must return at once on false; the message is
  // already out by then.
  path = a.parameters[0];
  return true;
}

}  // namespace

void commandDir(Shell& sh, std::string_view tail) {
  Arguments a = parseArguments(tail);
  if (!a.switches.empty()) return fail(sh, msg::withName(msg::kInvalidSwitch, a.switches[0]));
  if (a.parameters.size() > 1) return fail(sh, msg::withName(msg::kTooManyParameters, a.parameters[1]));
  std::string pattern = a.parameters.empty() ? "" : upperCase(a.parameters[0]);
  char drive = driveOf(sh, pattern);
  if (!driveExists(sh, drive)) return fail(sh, msg::kInvalidDrive);
  size_t cut = pattern.find_last_of("\\:");
  std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  bool wild = last.find_first_of("*?") != std::string::npos;
  // With no parameter, or after a final "\" or ":", everything is listed: "C:" becomes "C:*.*". A
  // directory "DOCS" becomes "DOCS\*.*", and any other name without a dot takes every extension.
  // The directory test must come before ".*" is added, which would change the name asked about.
  if (pattern.empty() || last.empty()) {
    pattern += "*.*";
  } else if (!wild && sh.dos.isDirectory(pattern)) {
    pattern += "\\*.*";
  } else if (last.find('.') == std::string::npos) {
    pattern += ".*";
  }
  // The directory for the heading: the true name of the pattern's directory part.
  cut = pattern.find_last_of("\\:");
  // The cut was found again because the pattern may have gained a "\" above.
  std::string dirPart = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
  // "C:" becomes "C:.", the current directory of that drive, and "C:\DOCS\" loses its last "\".
  // The roots "\" and "C:\" keep theirs, since without it they would no longer name a root.
  if (dirPart.back() == ':')
    dirPart += '.';
  else if (dirPart.size() > 1 && !(dirPart.size() == 3 && dirPart[1] == ':'))
    dirPart.pop_back();
  std::string heading = sh.dos.trueName(dirPart).value_or(dirPart);

  say(sh, "");
  volumeLines(sh, drive);
  say(sh, std::string(msg::kDirectoryOf) + heading);
  say(sh, "");
  uint64_t entries = 0, bytes = 0;
  // findNext takes no argument and goes on with the latest search, so the body must not start
  // another. volumeLines makes a search of its own and therefore runs before this loop.
  for (auto e = sh.dos.findFirst(pattern, dosattr::kDirectory); e; e = sh.dos.findNext()) {
    ++entries;
    if (!e->isDirectory()) bytes += e->size;
    say(sh, entryLine(*e));
  }
  // The heading is already printed by now, so a pattern that finds nothing shows it above the
  // message.
  if (!entries) return fail(sh, msg::kFileNotFound);
  say(sh, padLeft(std::to_string(entries), 9) + std::string(msg::kFilesTotal) + padLeft(withCommas(bytes), 15) +
              std::string(msg::kBytes));
  // Drives count from 1 here, so C is 3, while currentDrive counts from 0.
  auto space = sh.dos.diskFree(uint8_t(drive - 'A' + 1));
  // The width of 32 is the 9 + 8 + 15 characters of the line above up to its byte count, so both
  // numbers end in the same column.
  say(sh, padLeft(withCommas(space ? space->freeBytes() : 0), 32) + std::string(msg::kBytesFree));
}

void commandCd(Shell& sh, std::string_view tail) {
  // The tail is not split into parameters and switches: all of it, trimmed, is the path.
  std::string path = trim(tail);
  if (path.empty()) return say(sh, sh.dos.currentPath().value_or(""));
  if (path.size() == 2 && path[1] == ':') {
    auto cur = sh.dos.currentPath(char(std::toupper((unsigned char)path[0])));
    return cur ? say(sh, *cur) : fail(sh, msg::kInvalidDrive);
  }
  // The change is tried first, and the drive is looked at only after a failure, to choose the
  // message.
  if (!sh.dos.changeDirectory(path)) {
    if (!driveExists(sh, driveOf(sh, path))) return fail(sh, msg::kInvalidDrive);
    fail(sh, msg::kInvalidDirectory);
  }
}

void commandMd(Shell& sh, std::string_view tail) {
  std::string path;
  if (!onePath(sh, tail, path)) return;
  if (!sh.dos.makeDirectory(path)) fail(sh, msg::kUnableToCreateDirectory);
}

void commandRd(Shell& sh, std::string_view tail) {
  std::string path;
  if (!onePath(sh, tail, path)) return;
  auto full = sh.dos.trueName(path);
  auto current = sh.dos.currentPath(driveOf(sh, path));
  // Comparing full paths catches any spelling of the current directory, such as "." or a relative
  // path. If either path cannot be had, the check is passed over and DOS decides.
  if (full && current && *full == *current) return fail(sh, msg::withName(msg::kRemoveCurrentDirectory, *full));
  if (!sh.dos.removeDirectory(path)) fail(sh, msg::kCannotRemoveDirectory);
}

void commandVol(Shell& sh, std::string_view tail) {
  Arguments a = parseArguments(tail);
  if (!a.switches.empty()) return fail(sh, msg::withName(msg::kInvalidSwitch, a.switches[0]));
  if (a.parameters.size() > 1) return fail(sh, msg::withName(msg::kTooManyParameters, a.parameters[1]));
  std::string given = a.parameters.empty() ? "" : upperCase(a.parameters[0]);
  // Only a letter and a colon will do: "C" and "C:\" are both refused. An empty parameter passes
  // and means the current drive.
  if (!given.empty() && (given.size() != 2 || given[1] != ':')) return fail(sh, msg::kInvalidDrive);
  char drive = driveOf(sh, given);
  if (!driveExists(sh, drive)) return fail(sh, msg::kInvalidDrive);
  say(sh, "");
  volumeLines(sh, drive);
}

}  // namespace pc::shell
