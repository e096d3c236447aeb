// remove: the package's list is checked whole before the first file goes; then it becomes the
// record of a removal in progress, NAME.REM, which goes last (volkit_records.h). A file that
// another installed package lists stays.
#include <algorithm>
#include <set>

#include "platform/programs/command_words.h"
#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_paths.h"
#include "platform/programs/volkit_removal.h"

namespace pc::volkit {

namespace {

// Counts separators: 0 for DOC, 1 for DOC\EDIT.
size_t depth(const std::string& path) { return size_t(std::count(path.begin(), path.end(), '\\')); }

// The package's own directories (DOC\EDIT) go when it leaves them empty; the shared ones
// right below the DOS directory (BIN, DOC) stay.
void removeEmptyDirectories(dosrt::Runtime& dos, const std::string& root, const std::vector<std::string>& files) {
  std::vector<std::string> dirs;
  for (const std::string& file : files)
    for (size_t cut = file.rfind('\\'); cut != std::string::npos && cut > 0; cut = file.rfind('\\', cut - 1)) {
      // Walks up from the file: DOC\EDIT\HELP\A.TXT gives DOC\EDIT\HELP, then DOC\EDIT, and stops
      // at DOC, which has no separator left.
      std::string dir = file.substr(0, cut);
      if (dir.find('\\') == std::string::npos) break;
      dirs.push_back(dir);
    }
  // Deeper directories come first, since a parent can be empty only once its children are gone.
  // Ordering equal depths by name puts duplicates side by side, as unique needs.
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
  });
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  for (const std::string& dir : dirs) dos.removeDirectory(root + dir);  // fails while not empty
}

}  // namespace

// Takes the files one at a time and goes on after a failure, so one stubborn file does not hold
// back the rest. Files that are kept or already gone are not counted and leave `complete` true;
// only a failed delete clears it. That lets an interrupted run be repeated over the same list.
Deleted deletePackageFiles(dosrt::Runtime& dos, const std::string& root, const std::vector<std::string>& files,
                           const Owners& owners, const std::string& except, bool noteGone) {
  Deleted d;
  for (const std::string& file : files) {
    std::string full = root + file;
    if (std::string owner = owners.otherThan(file, except); !owner.empty()) {
      dos.print("  " + file + " (kept: " + owner + " lists it)\r\n");
      continue;
    }
    if (!dos.isFile(full)) {
      if (noteGone) dos.print("  " + file + " (already gone)\r\n");
      continue;
    }
    if (dosrt::Status gone = dos.remove(full); !gone) {
      dos.print("VOLKIT: cannot remove " + full + ": " + dosrt::errorText(gone.error()) + ".\r\n");
      d.complete = false;
      continue;
    }
    dos.print("  " + file + "\r\n");
    ++d.files;
  }
  // Runs after the whole loop, and also when a file could not be deleted: a directory that still
  // holds something stays.
  removeEmptyDirectories(dos, root, files);
  return d;
}

int finishRemoval(dosrt::Runtime& dos, const std::string& root, const std::string& name,
                  const std::vector<std::string>& files, const Owners& owners, const std::string& except) {
  std::string list = recordPath(root, name, Record::List), journal = recordPath(root, name, Record::Removing);
  // Shared way out when something could not be deleted. Putting the list back makes the package
  // count as installed again, so the user can repeat the remove.
  auto incomplete = [&] {
    if (renameCommitted(dos, journal, list))
      dos.print("VOLKIT: " + name + " was not removed completely; its list " + list + " is kept.\r\n");
    else
      dos.print("VOLKIT: " + name + " was not removed completely; " + journal +
                " records what is left, and the next run of VOLKIT finishes it.\r\n");
    return kExitWriteFailed;
  };
  Deleted deleted = deletePackageFiles(dos, root, files, owners, except, true);
  if (!deleted.complete) return incomplete();
  std::string metadata = "APPINFO\\" + name + ".LSM";
  // The LSM file goes even if the package's list does not name it. If the list did, the loop above
  // has normally deleted it and isFile is false here. It is not part of the count printed at the
  // end.
  if (owners.otherThan(metadata, except).empty() && dos.isFile(root + metadata))
    if (dosrt::Status gone = dos.remove(root + metadata); !gone) {
      dos.print("VOLKIT: cannot remove " + root + metadata + ": " + dosrt::errorText(gone.error()) + ".\r\n");
      return incomplete();
    }
  // The journal goes last: as long as it exists, recover finds it and repeats the removal. The
  // package's files are gone by now, so a failure here does not turn it back into a list.
  if (dosrt::Status gone = dos.remove(journal); !gone) {
    dos.print("VOLKIT: cannot remove " + journal + ": " + dosrt::errorText(gone.error()) +
              "; the next run of VOLKIT removes it.\r\n");
    return kExitWriteFailed;
  }
  dos.print(name + " removed: " + std::to_string(deleted.files) + (deleted.files == 1 ? " file.\r\n" : " files.\r\n"));
  return kExitDone;
}

int remove(dosrt::Runtime& dos, std::string_view packageName) {
  std::string root = dosDirectory(dos);
  if (root.empty()) return kExitUsage;
  std::string name = upperAscii(packageName);
  if (!isPackageName(name)) {
    dos.print("VOLKIT: \"" + printable(packageName) + "\" is not a package name.\r\n");
    return kExitUsage;
  }
  std::set<std::string> finished;
  // Recovery comes before the list is looked for, because it may itself finish the removal of this
  // very package.
  if (int code = recover(dos, root, finished); code != kExitDone) return code;
  std::string list = recordPath(root, name, Record::List);
  if (!dos.isFile(list)) {
    if (finished.count(name)) return kExitDone;  // the run that was stopped has been finished
    dos.print("VOLKIT: " + name + " is not installed.\r\n");
    return kExitNotFound;
  }
  // Read in full while the list still has its own name, so a damaged list ends the command before
  // anything has changed.
  auto files = readRecord(dos, list);
  if (!files) {
    dos.print("VOLKIT: " + files.error().message + (files.error().damaged ? ". Nothing was removed.\r\n" : ".\r\n"));
    return files.error().damaged ? kExitDamaged : kExitWriteFailed;
  }
  // Read before the rename below, so this package's own list is among the owners. That is why
  // finishRemoval gets `name` as the exception; without it each file would be kept as listed by
  // the package being removed.
  auto owners = readOwners(dos, root);
  if (!owners) {
    dos.print("VOLKIT: " + owners.error() + ". Nothing was removed.\r\n");
    return kExitWriteFailed;
  }

  std::string journal = recordPath(root, name, Record::Removing);
  if (dosrt::Status renamed = renameCommitted(dos, list, journal); !renamed) {
    dosrt::Error error = renamed.error();
    // If the list is missing, the rename itself worked and only the commit after it failed, so the
    // name is changed back. If the list is still there, nothing has moved.
    if (!dos.isFile(list)) dos.rename(journal, list);
    dos.print("VOLKIT: cannot rename " + list + " to " + journal + ": " + dosrt::errorText(error) +
              ". Nothing was removed.\r\n");
    return kExitWriteFailed;
  }
  dos.print("Removing " + name + "\r\n");
  return finishRemoval(dos, root, name, *files, *owners, name);
}

}  // namespace pc::volkit
