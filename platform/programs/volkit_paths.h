// The names VOLKIT lets a package have: DOS 8.3 names below the DOS directory, nothing that
// leaves it, names no device and touches none of the package manager's own records.
#pragma once

#include <string>
#include <string_view>

namespace pc::volkit {

// A file or directory of a package, relative to the DOS directory: upper-case DOS names
// joined by "\" ("BIN\EDIT.EXE"), as the package's list holds it. `error` says why a name
// was refused ("is an absolute path"); it is empty when the name is good.
struct PackagePath {
  std::string path;
  bool directory = false;  // the name ended in a separator
  std::string error;
};

// An archive entry's name, with "/" or "\" between its parts.
PackagePath packagePath(std::string_view entryName);

// A DOS file name: 1 to 8 characters, optionally a dot and 1 to 3 more, of letters, digits
// and !#$%&'()-@^_`{}~, and not a device's name.
bool isDosName(std::string_view name);

// A package's name, the base of its archive and list files: 1 to 8 such characters.
bool isPackageName(std::string_view name);

// A name from outside for a message: bytes that are not printable ASCII become "?".
std::string printable(std::string_view s);

}  // namespace pc::volkit
