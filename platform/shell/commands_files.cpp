// DEL (ERASE), REN (RENAME) and TYPE.
#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/shell.h"

namespace pc::shell {

namespace {

// The directory part of a path, with its "\" ("C:\DOCS\", "C:", "").
std::string directoryPart(std::string_view path) {
  // The separator stays, so a found name can be appended directly.
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

// The files (no directories, hidden or system files) a pattern finds, by name.
std::vector<std::string> filesMatching(Shell& sh, const std::string& pattern) {
  // The names are all gathered before the caller deletes or renames anything, so the search never
  // runs over a directory that is changing under it.
  std::vector<std::string> names;
  for (auto e = sh.dos.findFirst(pattern, 0); e; e = sh.dos.findNext())
    if (!(e->attributes & dosattr::kDevice)) names.push_back(e->name);
  return names;
}

// The whole directory: "*.*", "????????.???" or the like.
bool matchesEverything(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto all = [](const std::string& part, size_t width) {
    if (part == "*") return true;
    return part.size() == width && part.find_first_not_of('?') == std::string::npos;
  };
  return all(base, 8) && dot != std::string::npos && all(ext, 3);
}

// DEL's question for a whole directory; a line is its answer.
bool confirmDeleteAll(Shell& sh) {
  say(sh, msg::kDeleteAll);
  // Only a single Y or N, in either case, ends the loop; an empty line or "YES" brings the
  // question again.
  for (;;) {
    sh.dos.print(msg::kAreYouSure);
    std::string answer = upperCase(askLine(sh));
    if (answer == "Y") return true;
    if (answer == "N") return false;
  }
}

}  // namespace

void commandDel(Shell& sh, std::string_view tail) {
  Arguments a = parseArguments(tail);
  if (!a.switches.empty()) return fail(sh, msg::withName(msg::kInvalidSwitch, a.switches[0]));
  if (a.parameters.empty()) return fail(sh, msg::kRequiredParameterMissing);
  if (a.parameters.size() > 1) return fail(sh, msg::withName(msg::kTooManyParameters, a.parameters[1]));
  std::string pattern = upperCase(a.parameters[0]);
  // A directory, or a drive, stands for all its files.
  if (pattern.back() == ':' || pattern.back() == '\\') {
    pattern += "*.*";
  } else if (sh.dos.isDirectory(pattern)) {
    // Turning "DOCS" into "DOCS\*.*" also makes a bare directory name subject to the question
    // below.
    pattern += "\\*.*";
  }
  std::string dir = directoryPart(pattern);
  // The question comes before the search, so it is asked even when the directory turns out to hold
  // no files. An N ends the command without a message.
  if (matchesEverything(pattern.substr(dir.size())) && !confirmDeleteAll(sh)) return;
  std::vector<std::string> names = filesMatching(sh, pattern);
  if (names.empty()) return fail(sh, msg::kFileNotFound);
  // A file that cannot be removed gets its message and the loop goes on to the next one.
  for (const std::string& name : names)
    if (!sh.dos.remove(dir + name)) fail(sh, msg::kAccessDenied);
}

void commandRen(Shell& sh, std::string_view tail) {
  Arguments a = parseArguments(tail);
  if (!a.switches.empty()) return fail(sh, msg::withName(msg::kInvalidSwitch, a.switches[0]));
  if (a.parameters.size() < 2) return fail(sh, msg::kRequiredParameterMissing);
  if (a.parameters.size() > 2) return fail(sh, msg::withName(msg::kTooManyParameters, a.parameters[2]));
  std::string from = upperCase(a.parameters[0]), to = upperCase(a.parameters[1]);
  // The new name is a name only: it stays in the directory of the old one.
  if (to.find_first_of("\\:") != std::string::npos) return fail(sh, msg::kInvalidParameter);
  // The search gives bare names, so this directory is put before both the old and the new name in
  // the rename.
  std::string dir = directoryPart(from);
  std::vector<std::string> names = filesMatching(sh, from);
  // A pattern without a match and a refused rename share one message, whose text covers both
  // cases.
  if (names.empty()) return fail(sh, msg::kDuplicateOrNotFound);
  for (const std::string& name : names)
    if (!sh.dos.rename(dir + name, dir + applyNameTemplate(name, to))) fail(sh, msg::kDuplicateOrNotFound);
}

void commandType(Shell& sh, std::string_view tail) {
  Arguments a = parseArguments(tail);
  if (!a.switches.empty()) return fail(sh, msg::withName(msg::kInvalidSwitch, a.switches[0]));
  if (a.parameters.empty()) return fail(sh, msg::kRequiredParameterMissing);
  if (a.parameters.size() > 1) return fail(sh, msg::withName(msg::kTooManyParameters, a.parameters[1]));
  std::string path = upperCase(a.parameters[0]);
  // TYPE shows one file, so a wildcard is refused before DOS is asked to open anything.
  if (path.find_first_of("*?") != std::string::npos) return fail(sh, msg::kInvalidFileName);
  auto opened = sh.dos.open(path, dosrt::kRead);
  if (!opened) return fail(sh, msg::withName(msg::kFileNotFound, path));
  dosrt::OpenHandle file(sh.dos, *opened);
  for (;;) {
    auto piece = sh.dos.readPiece(file.get());
    // An error while reading ends the output just as the end of the file does, with no message.
    if (!piece || piece->empty()) break;
    // 1Ah, Ctrl-Z, marks the end of a DOS text: the bytes before it are written, the mark and what
    // follows are not. Without one, find gives npos and min takes the whole piece.
    size_t end = piece->find('\x1A');
    // The piece is written straight from the transfer area, without a copy, so nothing may use
    // that area between the read and this call.
    sh.dos.write(1, sh.dos.transfer(), uint16_t(std::min(end, piece->size())));
    if (end != std::string_view::npos) break;
  }
}

}  // namespace pc::shell
