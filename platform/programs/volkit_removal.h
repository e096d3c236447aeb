// Deleting a package's files: for remove, for finishing a removal that was stopped and for
// taking back an install that was stopped. A file that another installed package lists stays.
#pragma once

#include <string>
#include <vector>

#include "platform/programs/dosrt/dosrt.h"
#include "platform/programs/volkit_records.h"

namespace pc::volkit {

struct Deleted {
  int files = 0;
  bool complete = true;  // every file that was to go is gone
};

// Deletes the files (package paths) that no installed list but `except`'s names, writing a line
// for each (with "already gone" for one that is not there when `noteGone`), then the
// directories of the package that this leaves empty below the first level (DOC\EDIT; the shared
// BIN and DOC stay).
Deleted deletePackageFiles(dosrt::Runtime& dos, const std::string& root, const std::vector<std::string>& files,
                           const Owners& owners, const std::string& except, bool noteGone);

// A removal from NAME.REM on: the files, APPINFO\NAME.LSM unless another list names it, then
// NAME.REM. When something cannot be deleted, NAME.REM is renamed NAME.LST again, so that the
// package is still installed and a second remove can finish. Gives an exit code.
int finishRemoval(dosrt::Runtime& dos, const std::string& root, const std::string& name,
                  const std::vector<std::string>& files, const Owners& owners, const std::string& except);

}  // namespace pc::volkit
