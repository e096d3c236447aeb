// install: every entry is checked and decompressed once (CRC and size) before the first byte
// is written; a write that fails takes back everything written so far. The journal NAME.INS
// names the package's files before the first is made and becomes the list NAME.LST once all are
// there (volkit_records.h), so a package counts as installed only whole.
#include <algorithm>

#include "platform/programs/command_words.h"
#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_archive.h"
#include "platform/programs/volkit_list.h"
#include "platform/programs/volkit_records.h"

namespace pc::volkit {

namespace {

std::string fileNameOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string parentOf(const std::string& path) {
  size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

using Sink = std::function<bool(const uint8_t*, size_t)>;

// What one install has made, to take back when it fails.
class Unpacker {
 public:
  Unpacker(dosrt::Runtime& dos, std::string root) : dos_(dos), root_(std::move(root)) {}

  // Makes `dir` (relative to the DOS directory) and the directories above it.
  bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    size_t cut = 0;
    while (true) {
      cut = dir.find('\\', cut + 1);
      std::string part = root_ + dir.substr(0, cut);
      if (!dos_.isDirectory(part)) {
        if (dosrt::Status made = dos_.makeDirectory(part); !made) return fail(part, made.error());
        createdDirs_.push_back(part);
      }
      if (cut == std::string::npos) return true;
    }
  }

  // Creates the file and fills it from `fill`, which hands the data to the sink it is given.
  bool writeFile(const std::string& path, const std::function<bool(const Sink&)>& fill) {
    if (!makeDirectories(parentOf(path))) return false;
    std::string full = root_ + path;
    auto handle = dos_.create(full);
    if (!handle) return fail(full, handle.error());
    written_.push_back(full);
    dosrt::Status written;
    bool ok = fill([&](const uint8_t* data, size_t size) {
      written = dos_.write(*handle, std::span(data, size));
      return written.ok();
    });
    // On the disk before the list that names it.
    if (ok) written = dos_.commit(*handle);
    dosrt::Status closed = dos_.close(*handle);
    if (!written) return fail(full, written.error());
    if (!ok) return false;
    if (!closed) return fail(full, closed.error());
    return true;
  }

  // Whether every file written is gone again.
  bool takeBack() {
    bool complete = true;
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) complete = dos_.remove(*it).ok() && complete;
    for (auto it = createdDirs_.rbegin(); it != createdDirs_.rend(); ++it) dos_.removeDirectory(*it);
    return complete;
  }

  std::string failure() const { return failedPath_ + ": " + dosrt::errorText(failedError_); }

 private:
  bool fail(const std::string& path, dosrt::Error error) {
    failedPath_ = path;
    failedError_ = error;
    return false;
  }

  dosrt::Runtime& dos_;
  std::string root_;
  std::vector<std::string> written_, createdDirs_;
  std::string failedPath_;
  dosrt::Error failedError_ = 0;
};

}  // namespace

std::string dosDirectory(dosrt::Runtime& dos) {
  auto value = dos.env("DOSDIR");
  std::string dir = value ? upperAscii(*value) : std::string();
  while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\t')) dir.pop_back();
  dir.erase(0, std::min(dir.find_first_not_of(" \t"), dir.size()));
  if (dir.empty())
    dos.print("VOLKIT: DOSDIR is not set.\r\n");
  else if (dir.back() != '\\')
    dir += '\\';
  return dir;
}

namespace {

struct Package {
  std::string name, root, archive;
  std::unique_ptr<Archive> zip;
  std::vector<ArchiveEntry> entries;
  Owners owners;  // of the installed packages' files
};

// Reads the archive and checks all of it: its structure, every entry's name and data, and
// that no file of the package is in the way. A message is written for the first fault.
int check(dosrt::Runtime& dos, Package& p) {
  auto bytes = dos.readBytes(p.archive, kMaxArchiveBytes);
  if (!bytes) {
    if (bytes.error() == doserr::kNoMemory) {
      dos.print("VOLKIT: " + p.archive + " is larger than " + std::to_string(kMaxArchiveBytes >> 20) + " MB.\r\n");
      return kExitDamaged;
    }
    dos.print("VOLKIT: cannot read " + p.archive + ": " + dosrt::errorText(bytes.error()) + ".\r\n");
    return kExitNotFound;
  }
  auto damaged = [&](const std::string& why) {
    dos.print("VOLKIT: " + p.archive + " is damaged: " + why + ". Nothing was installed.\r\n");
    return kExitDamaged;
  };
  auto opened = Archive::open(std::move(*bytes));
  if (!opened) return damaged(opened.error());
  p.zip = std::move(opened.value());
  auto listed = p.zip->listEntries();
  if (!listed) {
    dos.print("VOLKIT: " + p.archive + " is refused: " + listed.error() + ". Nothing was installed.\r\n");
    return kExitDamaged;
  }
  p.entries = std::move(listed.value());
  uint64_t total = 0;
  size_t files = 0;
  for (const ArchiveEntry& e : p.entries) {
    if (e.target.directory) continue;
    ++files;
    total += e.size;
    if ((p.root + e.target.path).size() >= 128)
      return damaged("entry \"" + printable(e.name) + "\" makes a path longer than DOS allows");
  }
  if (files == 0) return damaged("it holds no files");
  if (total > kMaxPackageBytes)
    return damaged("its files add up to more than " + std::to_string(kMaxPackageBytes >> 20) + " MB");
  for (const ArchiveEntry& e : p.entries) {
    if (e.target.directory) continue;
    auto read = p.zip->read(e, [](const uint8_t*, size_t) { return true; });
    if (!read) return damaged(read.error());
  }

  // Nothing of another package, nor the user's own files, is overwritten, and no file that
  // another package lists is made, nor a directory in its place, even when it is gone; a
  // metadata file left from an earlier install of this package, which no list names, is
  // replaced.
  const std::string metadata = "APPINFO\\" + p.name + ".LSM";
  for (const ArchiveEntry& e : p.entries) {
    std::string full = p.root + e.target.path;
    for (size_t cut = e.target.path.find('\\');; cut = e.target.path.find('\\', cut + 1)) {
      std::string part = e.target.path.substr(0, cut);
      if (std::string owner = p.owners.otherThan(part, p.name); !owner.empty()) {
        dos.print("VOLKIT: cannot install " + p.name + ": " + p.root + part + " belongs to " + owner + " (" +
                  recordPath(p.root, owner, Record::List) + "). Nothing was installed.\r\n");
        return kExitConflict;
      }
      if (cut == std::string::npos) break;
    }
    bool inTheWay = e.target.directory ? dos.isFile(full) : dos.attributes(full).ok();
    if (inTheWay && e.target.path != metadata) {
      dos.print("VOLKIT: cannot install " + p.name + ": " + full + " is in the way. Nothing was installed.\r\n");
      return kExitConflict;
    }
  }
  return kExitDone;
}

// Writes the journal, the package's files and then its list; takes everything back when a
// write fails.
int unpack(dosrt::Runtime& dos, Package& p) {
  std::vector<std::string> files;
  for (const ArchiveEntry& e : p.entries)
    if (!e.target.directory) files.push_back(e.target.path);
  const std::string draft = recordPath(p.root, p.name, Record::Draft);
  const std::string journal = recordPath(p.root, p.name, Record::Installing);
  const std::string list = recordPath(p.root, p.name, Record::List);
  const std::string records = p.root + "PACKAGES";
  if (!dos.isDirectory(records)) dos.makeDirectory(records);  // the first package of a system
  dosrt::Status journaled = writeCommitted(dos, draft, listText(files));
  if (journaled) journaled = renameCommitted(dos, draft, journal);
  if (!journaled) {
    dos.remove(draft);
    dos.remove(journal);
    dos.print("VOLKIT: cannot write " + journal + ": " + dosrt::errorText(journaled.error()) +
              ". Nothing was installed.\r\n");
    return kExitWriteFailed;
  }

  dos.print("Installing " + p.name + " from " + p.archive + "\r\n");
  Unpacker out(dos, p.root);
  std::string error;
  auto fail = [&](const std::string& why) {
    // The journal goes only with the last file it names: until then a next run takes them back.
    bool takenBack = out.takeBack() && dos.remove(journal).ok();
    std::string kept = takenBack
                           ? ". Nothing of " + p.name + " was kept.\r\n"
                           : "; " + journal + " records what is left, and the next run of VOLKIT takes it back.\r\n";
    if (!error.empty()) {  // data that changed since it was checked
      dos.print("VOLKIT: " + p.archive + " is damaged: " + error + kept);
      return kExitDamaged;
    }
    dos.print("VOLKIT: cannot write " + why + kept);
    return kExitWriteFailed;
  };
  for (const ArchiveEntry& e : p.entries) {
    if (e.target.directory) {
      if (!out.makeDirectories(e.target.path)) return fail(out.failure());
      continue;
    }
    bool ok = out.writeFile(e.target.path, [&](const Sink& sink) {
      auto read = p.zip->read(e, sink);
      if (!read) error = read.error();
      return read.ok();
    });
    if (!ok) return fail(out.failure());
    dos.print("  " + e.target.path + "\r\n");
  }
  if (dosrt::Status listed = renameCommitted(dos, journal, list); !listed) {
    std::string why = list + ": " + dosrt::errorText(listed.error());
    if (dos.isFile(list) && !dos.isFile(journal)) dos.rename(list, journal);  // renamed, not committed
    return fail(why);
  }
  dos.print(p.name + " installed: " + std::to_string(files.size()) +
            (files.size() == 1 ? " file.\r\n" : " files.\r\n"));
  return kExitDone;
}

}  // namespace

int install(dosrt::Runtime& dos, std::string_view archivePath) {
  Package p;
  p.root = dosDirectory(dos);
  if (p.root.empty()) return kExitUsage;
  p.archive = std::string(archivePath);
  std::string archiveName = fileNameOf(archivePath);
  p.name = upperAscii(archiveName.substr(0, archiveName.rfind('.')));
  if (!isPackageName(p.name)) {
    dos.print("VOLKIT: " + printable(archivePath) + " is not a package archive (NAME.ZIP).\r\n");
    return kExitUsage;
  }
  if (p.root.size() > 3 && !dos.isDirectory(p.root.substr(0, p.root.size() - 1))) {
    dos.print("VOLKIT: the DOS directory " + p.root + " does not exist.\r\n");
    return kExitUsage;
  }
  std::set<std::string> finished;
  if (int code = recover(dos, p.root, finished); code != kExitDone) return code;
  std::string list = recordPath(p.root, p.name, Record::List);
  if (dos.isFile(list)) {
    dos.print("VOLKIT: " + p.name + " is already installed (" + list + ").\r\n");
    return kExitConflict;
  }
  auto owners = readOwners(dos, p.root);
  if (!owners) {
    dos.print("VOLKIT: " + owners.error() + ". Nothing was installed.\r\n");
    return kExitWriteFailed;
  }
  p.owners = std::move(owners.value());
  int checked = check(dos, p);
  return checked != kExitDone ? checked : unpack(dos, p);
}

}  // namespace pc::volkit
