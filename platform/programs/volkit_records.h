// The package manager's records in %DOSDIR%\PACKAGES, and the order in which they change, which
// keeps every package installed whole or not at all however a run ends:
//
//   NAME.LST  an installed package: the files it owns, one a line (volkit_list.h)
//   NAME.$$$  the journal of an install while it is being written: never trusted, deleted
//   NAME.INS  an install in progress: the files it is writing
//   NAME.REM  a removal in progress: the files it is deleting
//
// install: NAME.$$$ is written and committed, renamed NAME.INS and committed again, before the
// first file of the package is made; each file is committed as it is written; last, NAME.INS is
// renamed NAME.LST and committed. remove: NAME.LST is renamed NAME.REM and committed before the
// first file goes; NAME.REM goes after the last. The next run, whatever it is asked to do,
// first deletes a NAME.$$$, takes back the files of a NAME.INS and finishes the removal of a
// NAME.REM, leaving alone every file that an installed list names. A rename is one step on the
// host (renameat2), and the editor counts only NAME.LST as installed, so a stop at any point,
// even of the whole process (SIGKILL), leaves a state the next run puts right.
//
// A power loss keeps only what reached the disk. A commit (INT 21h AH=68h) puts a file's data
// and the directories on its path on the disk (the host's fsync), and each step above is
// committed before the step that relies on it: so NAME.INS exists only whole (until its text is
// on the disk it is NAME.$$$), it is on the disk before any file it names, and NAME.LST appears
// only after every file it names is whole on the disk. Deletions are not committed one by one:
// a journal is deleted after the deletions it records, and journaling host file systems (ext4,
// XFS, btrfs) put directory changes on the disk in the order they were made, so a journal that
// is gone after a power loss means its deletions are too. On a file system without that order a
// deleted file may come back with no list naming it; it is then in the way of an install, which
// says so, and no installed package loses a file.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/outcome.h"
#include "platform/programs/dosrt/dosrt.h"

namespace pc::volkit {

enum class Record { List, Draft, Installing, Removing };

// "C:\ORDANE\PACKAGES\EDIT.LST" for root "C:\ORDANE\", name "EDIT" and Record::List.
std::string recordPath(const std::string& root, const std::string& name, Record kind);
std::string_view recordExtension(Record kind);  // "LST", "$$$", "INS", "REM"

// The names of the packages that have a record of this kind, in DOS's order (none when there is
// no PACKAGES directory); the DOS error when PACKAGES cannot be searched.
dosrt::DosResult<std::vector<std::string>> packagesWith(dosrt::Runtime& dos, const std::string& root, Record kind);

// Which installed packages' lists name which files.
struct Owners {
  std::map<std::string, std::vector<std::string>> packagesOf;  // file -> the packages listing it

  // A package other than `except` whose list names `file`; empty when there is none.
  std::string otherThan(const std::string& file, const std::string& except) const;
};

// Every installed package's list. A line that is no package path names nothing VOLKIT writes
// or deletes and is passed over. Fails with a message when a list cannot be read.
Result<Owners, std::string> readOwners(dosrt::Runtime& dos, const std::string& root);

struct RecordFault {
  std::string message;   // "C:\ORDANE\PACKAGES\EDIT.LST is damaged: line 2 ...", "cannot read ..."
  bool damaged = false;  // else it could not be read
};

// A list or journal, read and checked whole.
Result<std::vector<std::string>, RecordFault> readRecord(dosrt::Runtime& dos, const std::string& path);

// Creates `path` holding `text` and commits it; on failure the file is deleted again.
dosrt::Status writeCommitted(dosrt::Runtime& dos, const std::string& path, std::string_view text);

// Renames a record and commits it under its new name, so that the rename is on the disk.
dosrt::Status renameCommitted(dosrt::Runtime& dos, const std::string& from, const std::string& to);

}  // namespace pc::volkit
