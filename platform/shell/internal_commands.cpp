/*
 * Carries out the built-in commands as functions of one signature, so that the interpreter can
 * choose among them by pointer. Each parses its own tail, works through DosCalls and writes its
 * message before returning; the interpreter turns a false result into exit code 1. No state is
 * kept here between calls: SET and PATH read the strings from the program's environment block, and
 * assign edits that list and writes it back whole. DIR turns its argument into a search pattern,
 * then prints the heading, the entries and the totals.
 */
#include "platform/shell/internal_commands.h"

#include <cstdio>
#include <string>

#include "platform/dos/dos_interface.h"
#include "platform/shell/batch.h"

namespace pc::shell {

namespace {

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// A comma goes in wherever the digits left are a multiple of three: 1234567 gets one with 6 left
// and one with 3 left. Testing i keeps 123 from becoming ",123".
std::string withCommas(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Text wider than the column is returned whole, so the columns shift but nothing is cut.
std::string padLeft(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// "05-31-94" and " 6:22a", as DIR shows a DOS date and time.
std::string dateText(uint16_t date) {
  char b[16];
  // Bits 9 and up count years from 1980, bits 5 to 8 hold the month and the low five the day: 7359
  // is 14, 5 and 31, shown as 05-31-94.
  std::snprintf(b, sizeof b, "%02u-%02u-%02u", (date >> 5) & 15u, date & 31u, (1980u + (date >> 9)) % 100);
  return b;
}
std::string timeText(uint16_t time) {
  unsigned hour = time >> 11, minute = (time >> 5) & 63;
  char b[16];
  // Hours 0 and 12 both print as 12, told apart by the letter: 12:00a is midnight and 12:00p noon.
  std::snprintf(b, sizeof b, "%2u:%02u%c", hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? 'a' : 'p');
  return b;
}

// One line of DIR: name and extension in their columns, size or <DIR>, date, time.
std::string entryLine(const DosCalls::Entry& e) {
  size_t dot = e.name.find('.');
  std::string base = e.name.substr(0, dot), ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
  // Split at their first dot, these two names would leave an empty base, so they stay whole.
  if (e.name == "." || e.name == "..") base = e.name, ext.clear();
  // Both forms are 14 characters wide, which keeps the date column aligned.
  std::string size = (e.attributes & dosattr::kDirectory) ? " <DIR>        " : padLeft(withCommas(e.size), 14);
  return padRight(base, 8) + " " + padRight(ext, 3) + size + " " + dateText(e.date) + "  " + timeText(e.time) + "\r\n";
}

char currentDrive(DosCalls& dos) { return dos.currentDirectory()[0]; }

}  // namespace

bool commandDir(DosCalls& dos, std::string_view tail) {
  std::string pattern = upperCase(trim(tail));
  if (!pattern.empty() && pattern[0] == '/') {
    dos.write("Invalid switch - " + pattern + "\r\n");
    return false;
  }
  char drive = pattern.size() >= 2 && pattern[1] == ':' ? pattern[0] : currentDrive(dos);
  size_t cut = pattern.find_last_of("\\:");
  std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  bool wild = last.find_first_of("*?") != std::string::npos;
  // Completes the pattern: nothing becomes "*.*", "D:" becomes "D:*.*", a directory GAMES becomes
  // "GAMES\*.*", and READ becomes "READ.*". A name with a dot that is no directory stays as typed.
  if (pattern.empty() || last.empty()) {
    pattern += "*.*";
  } else if (auto attr = dos.attributes(pattern); !wild && attr && (*attr & dosattr::kDirectory)) {
    pattern += "\\*.*";
  } else if (last.find('.') == std::string::npos) {
    pattern += ".*";
  }
  // Checked before the heading, so a missing drive gives just one message.
  if (!dos.currentDirectory(drive)) {
    dos.write("Invalid drive specification\r\n");
    return false;
  }
  // The directory for the heading: the true name of the pattern's directory part.
  cut = pattern.find_last_of("\\:");
  std::string dirPart = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
  // "D:" becomes "D:.", the current directory there. "C:\GAMES\" loses its final backslash, but
  // "\" and "C:\" keep theirs, since without it they would no longer name the root.
  if (dirPart.back() == ':')
    dirPart += '.';
  else if (dirPart.size() > 1 && !(dirPart.size() == 3 && dirPart[1] == ':'))
    dirPart.pop_back();
  std::string dir = dos.trueName(dirPart).value_or(dirPart);

  // This search must be over before the listing starts, because both use the same DTA record.
  auto label = dos.findFirst(std::string(1, drive) + ":\\*.*", dosattr::kLabel);
  if (label && (label->attributes & dosattr::kLabel)) {
    std::string name = label->name;
    // A label longer than eight characters comes back in 8.3 form, so "DEMODISK.01" is shown as
    // "DEMODISK01".
    if (name.size() > 8 && name[8] == '.') name.erase(8, 1);
    dos.write(" Volume in drive " + std::string(1, drive) + " is " + name + "\r\n");
  } else {
    dos.write(" Volume in drive " + std::string(1, drive) + " has no label\r\n");
  }
  dos.write(" Directory of " + dir + "\r\n\r\n");

  uint64_t files = 0, bytes = 0;
  bool any = false;
  // Directories set any but are not counted in files, so a directory holding only subdirectories
  // lists them and reports 0 files. Writing between the steps uses kBuffer and leaves the search
  // record in kDta alone.
  for (auto e = dos.findFirst(pattern, dosattr::kDirectory); e; e = dos.findNext()) {
    any = true;
    if (!(e->attributes & dosattr::kDirectory)) {
      ++files;
      bytes += e->size;
    }
    dos.write(entryLine(*e));
  }
  if (!any) {
    dos.write("File not found\r\n");
    return false;
  }
  dos.write(padLeft(std::to_string(files), 9) + " file(s)" + padLeft(withCommas(bytes), 15) + " bytes\r\n");
  dos.write(padLeft(withCommas(dos.freeBytes(drive).value_or(0)), 32) + " bytes free\r\n");
  return true;
}

bool commandCd(DosCalls& dos, std::string_view tail) {
  std::string path = trim(tail);
  if (path.empty()) {
    dos.write(dos.currentDirectory() + "\r\n");
    return true;
  }
  // A bare drive only shows that drive's directory; it does not switch to it. The letter is
  // upper-cased because the drive number is computed from 'A'.
  if (path.size() == 2 && path[1] == ':') {
    auto cur = dos.currentDirectory(upperCase(path)[0]);
    dos.write(cur ? *cur + "\r\n" : "Invalid drive specification\r\n");
    return cur.has_value();
  }
  if (dos.changeDirectory(path)) return true;
  dos.write("Invalid directory\r\n");
  return false;
}

bool commandType(DosCalls& dos, std::string_view tail) {
  std::string path = trim(tail);
  if (path.empty()) {
    dos.write("Required parameter missing\r\n");
    return false;
  }
  auto handle = dos.openRead(path);
  if (!handle) {
    dos.write("File not found - " + upperCase(path) + "\r\n");
    return false;
  }
  // Each piece must be written before the next read, which reuses its memory. The end-of-file byte
  // is not written, and the rest of the file is not read.
  for (std::string_view piece = dos.readPiece(*handle); !piece.empty(); piece = dos.readPiece(*handle)) {
    size_t end = piece.find('\x1A');
    dos.write(piece.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  dos.close(*handle);
  return true;
}

namespace {
// Sets or (with an empty value) removes a variable.
bool assign(DosCalls& dos, const std::string& name, const std::string& value) {
  std::vector<std::string> strings = dos.environment();
  // Removes each entry of that name, whatever its case, so setting a variable twice leaves one.
  // The name must come in upper case.
  std::erase_if(strings, [&](const std::string& s) { return upperCase(s.substr(0, s.find('='))) == name; });
  if (!value.empty()) strings.push_back(name + "=" + value);
  if (dos.setEnvironment(strings)) return true;
  dos.write("Out of environment space\r\n");
  return false;
}
}  // namespace

bool commandSet(DosCalls& dos, std::string_view tail) {
  // Only leading blanks go, so blanks at the end of a value are kept. For an all-blank tail the
  // search gives npos, and std::min turns that into the length, which substr accepts.
  std::string text(tail.substr(std::min(tail.size(), tail.find_first_not_of(" \t"))));
  if (text.empty()) {
    for (const std::string& s : dos.environment()) dos.write(s + "\r\n");
    return true;
  }
  // The first '=' divides, so the value may contain more of them: "A=B=C" sets A to "B=C".
  size_t eq = text.find('=');
  std::string name = eq == std::string::npos ? "" : upperCase(trim(text.substr(0, eq)));
  if (name.empty()) {
    dos.write("Syntax error\r\n");
    return false;
  }
  return assign(dos, name, text.substr(eq + 1));
}

bool commandPath(DosCalls& dos, std::string_view tail) {
  std::string text = trim(tail);
  // Accepts "PATH=C:\DOS" as well as "PATH C:\DOS". With nothing after the '=', the path is shown,
  // not cleared.
  if (!text.empty() && text[0] == '=') text = trim(text.substr(1));
  if (text.empty()) {
    for (const std::string& s : dos.environment()) {
      if (upperCase(s.substr(0, 5)) == "PATH=") {
        dos.write(s + "\r\n");
        return true;
      }
    }
    dos.write("No Path\r\n");
    return true;
  }
  // A lone semicolon becomes an empty value, which assign treats as removal.
  return assign(dos, "PATH", text == ";" ? "" : upperCase(text));
}

}  // namespace pc::shell
