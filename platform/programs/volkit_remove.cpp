// remove: the package's list is checked whole before the first file goes; the list itself
// goes last, and stays when a file could not be removed, so that a second run can finish.
#include <algorithm>

#include "platform/programs/command_words.h"
#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_paths.h"

namespace pc::volkit {

namespace {

// readFile() gives up on a longer list, and then nothing is removed.
constexpr uint32_t kMaxListBytes = 1u << 20;

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// CR LF, LF or CR end a line.
std::vector<std::string> lines(const std::vector<uint8_t>& bytes) {
  // Empty lines are kept, so that a caller counting the results gets the line numbers of the file
  // itself.
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = bytes[i];
    if (b == '\r' || b == '\n') {
      out.push_back(std::move(cur));
      cur.clear();
      // The LF of a CR LF pair is skipped, or each such line would be followed by an empty one.
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (b != 0x1A) {
      cur.push_back(char(b));
    }
  }
  // A last line without a line end still counts; after a final CR LF there is nothing left to add.
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

size_t depth(const std::string& path) { return size_t(std::count(path.begin(), path.end(), '\\')); }

}  // namespace

// Works in stages: parse the whole list, delete the files, try their directories, then delete the
// metadata file and the list. An early return before the deletions leaves the disk as it was.
int remove(DosIo& dos, std::string_view packageName) {
  std::string root = dosDirectory(dos);
  if (root.empty()) return kExitUsage;
  std::string name = upperAscii(packageName);
  if (!isPackageName(name)) {
    dos.write("VOLKIT: \"" + printable(packageName) + "\" is not a package name.\r\n");
    return kExitUsage;
  }
  std::string list = root + "PACKAGES\\" + name + ".LST";
  auto bytes = dos.isFile(list) ? dos.readFile(list, kMaxListBytes) : std::nullopt;
  if (!bytes) {
    if (!dos.isFile(list)) {
      dos.write("VOLKIT: " + name + " is not installed.\r\n");
      return kExitNotFound;
    }
    dos.write("VOLKIT: cannot read " + list + ": " + dosErrorText(dos.error()) + ".\r\n");
    return kExitWriteFailed;
  }

  std::vector<std::string> files;
  int number = 0;
  for (const std::string& raw : lines(*bytes)) {
    ++number;
    std::string line = trimmed(raw);
    std::string up = upperAscii(line);
    // These lines name no file, but they have been counted, so the number in a message stays
    // right.
    if (line.empty() || up == "BEGIN3" || up == "END") continue;
    // The list is a plain file that may have been edited, so its lines pass the same check as
    // archive entries: a line such as "..\X" stops the run before any deletion.
    PackagePath p = packagePath(line);
    if (p.error.empty() && p.directory) p.error = "names a directory";
    if (!p.error.empty()) {
      dos.write("VOLKIT: " + list + " is damaged: line " + std::to_string(number) + " \"" + printable(line) + "\" " +
                p.error + ". Nothing was removed.\r\n");
      return kExitDamaged;
    }
    files.push_back(p.path);
  }

  dos.write("Removing " + name + "\r\n");
  int removed = 0;
  bool complete = true;
  for (const std::string& file : files) {
    std::string full = root + file;
    // A missing file is no failure, so a second run gets past what the first one already deleted.
    if (!dos.isFile(full)) {
      dos.write("  " + file + " (already gone)\r\n");
      continue;
    }
    if (!dos.deleteFile(full)) {
      dos.write("VOLKIT: cannot remove " + full + ": " + dosErrorText(dos.error()) + ".\r\n");
      // The loop carries on with the other files; the flag only keeps the metadata file and the
      // list from being deleted below.
      complete = false;
      continue;
    }
    dos.write("  " + file + "\r\n");
    ++removed;
  }
  // The package's own directories (DOC\NAME) go when it leaves them empty; the shared ones
  // right below the DOS directory (BIN, DOC) stay.
  std::vector<std::string> dirs;
  // Walks up from each file: DOC\NAME\SUB\A.TXT adds DOC\NAME\SUB and DOC\NAME, then stops at DOC,
  // which has no separator. A file in BIN adds nothing.
  for (const std::string& file : files)
    for (size_t cut = file.rfind('\\'); cut != std::string::npos && cut > 0; cut = file.rfind('\\', cut - 1)) {
      std::string dir = file.substr(0, cut);
      if (dir.find('\\') == std::string::npos) break;
      dirs.push_back(dir);
    }
  // Deeper directories come first, since DOS removes only empty ones: DOC\NAME\SUB has to go
  // before DOC\NAME. Ordering by name within a depth puts duplicates side by side, as unique()
  // needs.
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
  });
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  for (const std::string& dir : dirs) dos.removeDirectory(root + dir);  // fails while not empty

  if (!complete) {
    dos.write("VOLKIT: " + name + " was not removed completely; its list " + list + " is kept.\r\n");
    return kExitWriteFailed;
  }
  std::string metadata = root + "APPINFO\\" + name + ".LSM";
  // The file may be absent, or already deleted as a line of the list, so it is looked for first. A
  // failure here returns with the list still in place.
  if (dos.isFile(metadata) && !dos.deleteFile(metadata)) {
    dos.write("VOLKIT: cannot remove " + metadata + ": " + dosErrorText(dos.error()) + ".\r\n");
    return kExitWriteFailed;
  }
  // install() takes this file as the sign that the package is installed, so the name is free again
  // once it is gone.
  if (!dos.deleteFile(list)) {
    dos.write("VOLKIT: cannot remove " + list + ": " + dosErrorText(dos.error()) + ".\r\n");
    return kExitWriteFailed;
  }
  dos.write(name + " removed: " + std::to_string(removed) + (removed == 1 ? " file.\r\n" : " files.\r\n"));
  return kExitDone;
}

}  // namespace pc::volkit
