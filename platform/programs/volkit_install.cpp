// install: every entry is checked and decompressed once (CRC and size) before the first byte
// is written; a write that fails takes back everything written so far. The package's list is
// written last, so a package counts as installed only once all its files are there.
#include <algorithm>

#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_archive.h"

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
  Unpacker(DosIo& dos, std::string root) : dos_(dos), root_(std::move(root)) {}

  // Makes `dir` (relative to the DOS directory) and the directories above it.
  bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    size_t cut = 0;
    while (true) {
      cut = dir.find('\\', cut + 1);
      std::string part = root_ + dir.substr(0, cut);
      if (!dos_.isDirectory(part)) {
        if (!dos_.makeDirectory(part)) return fail(part);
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
    if (!handle) return fail(full);
    written_.push_back(full);
    uint16_t writeError = 0;
    bool ok = fill([&](const uint8_t* data, size_t size) {
      if (dos_.writeHandle(*handle, data, size)) return true;
      writeError = dos_.error();
      return false;
    });
    bool closed = dos_.close(*handle);
    if (writeError) {
      failedPath_ = full;
      failedError_ = writeError;
      return false;
    }
    if (!ok) return false;
    if (!closed) return fail(full);
    return true;
  }

  void takeBack() {
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) dos_.deleteFile(*it);
    for (auto it = createdDirs_.rbegin(); it != createdDirs_.rend(); ++it) dos_.removeDirectory(*it);
  }

  std::string failure() const { return failedPath_ + ": " + dosErrorText(failedError_); }

 private:
  bool fail(const std::string& path) {
    failedPath_ = path;
    failedError_ = dos_.error();
    return false;
  }

  DosIo& dos_;
  std::string root_;
  std::vector<std::string> written_, createdDirs_;
  std::string failedPath_;
  uint16_t failedError_ = 0;
};

}  // namespace

std::string dosDirectory(DosIo& dos) {
  auto value = dos.env("DOSDIR");
  std::string dir = value ? upperCase(*value) : std::string();
  while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\t')) dir.pop_back();
  dir.erase(0, std::min(dir.find_first_not_of(" \t"), dir.size()));
  if (dir.empty())
    dos.write("VOLKIT: DOSDIR is not set.\r\n");
  else if (dir.back() != '\\')
    dir += '\\';
  return dir;
}

namespace {

struct Package {
  std::string name, root, archive;
  std::unique_ptr<Archive> zip;
  std::vector<ArchiveEntry> entries;
};

// Reads the archive and checks all of it: its structure, every entry's name and data, and
// that no file of the package is in the way. A message is written for the first fault.
int check(DosIo& dos, Package& p) {
  auto bytes = dos.readFile(p.archive, kMaxArchiveBytes);
  if (!bytes) {
    if (dos.error() == 8) {
      dos.write("VOLKIT: " + p.archive + " is larger than " + std::to_string(kMaxArchiveBytes >> 20) + " MB.\r\n");
      return kExitDamaged;
    }
    dos.write("VOLKIT: cannot read " + p.archive + ": " + dosErrorText(dos.error()) + ".\r\n");
    return kExitNotFound;
  }
  auto damaged = [&](const std::string& why) {
    dos.write("VOLKIT: " + p.archive + " is damaged: " + why + ". Nothing was installed.\r\n");
    return kExitDamaged;
  };
  auto opened = Archive::open(std::move(*bytes));
  if (!opened) return damaged(opened.error());
  p.zip = std::move(opened.value());
  auto listed = p.zip->listEntries();
  if (!listed) {
    dos.write("VOLKIT: " + p.archive + " is refused: " + listed.error() + ". Nothing was installed.\r\n");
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

  // Nothing of another package, nor the user's own files, is overwritten; a metadata file
  // left from an earlier install of this package is.
  const std::string metadata = "APPINFO\\" + p.name + ".LSM";
  for (const ArchiveEntry& e : p.entries) {
    std::string full = p.root + e.target.path;
    bool inTheWay = e.target.directory ? dos.isFile(full) : dos.attributes(full).has_value();
    if (inTheWay && e.target.path != metadata) {
      dos.write("VOLKIT: cannot install " + p.name + ": " + full + " is in the way. Nothing was installed.\r\n");
      return kExitConflict;
    }
  }
  return kExitDone;
}

// Writes the package's files and then its list; takes everything back when a write fails.
int unpack(DosIo& dos, Package& p) {
  dos.write("Installing " + p.name + " from " + p.archive + "\r\n");
  Unpacker out(dos, p.root);
  std::string error, listText;
  auto fail = [&] {
    out.takeBack();
    if (!error.empty()) {  // data that changed since it was checked
      dos.write("VOLKIT: " + p.archive + " is damaged: " + error + ". Nothing of " + p.name + " was kept.\r\n");
      return kExitDamaged;
    }
    dos.write("VOLKIT: cannot write " + out.failure() + ". Nothing of " + p.name + " was kept.\r\n");
    return kExitWriteFailed;
  };
  size_t files = 0;
  for (const ArchiveEntry& e : p.entries) {
    if (e.target.directory) {
      if (!out.makeDirectories(e.target.path)) return fail();
      continue;
    }
    bool ok = out.writeFile(e.target.path, [&](const Sink& sink) {
      auto read = p.zip->read(e, sink);
      if (!read) error = read.error();
      return read.ok();
    });
    if (!ok) return fail();
    dos.write("  " + e.target.path + "\r\n");
    listText += e.target.path + "\r\n";
    ++files;
  }
  bool listed = out.writeFile("PACKAGES\\" + p.name + ".LST", [&](const Sink& sink) {
    return sink(reinterpret_cast<const uint8_t*>(listText.data()), listText.size());
  });
  if (!listed) return fail();
  dos.write(p.name + " installed: " + std::to_string(files) + (files == 1 ? " file.\r\n" : " files.\r\n"));
  return kExitDone;
}

}  // namespace

int install(DosIo& dos, std::string_view archivePath) {
  Package p;
  p.root = dosDirectory(dos);
  if (p.root.empty()) return kExitUsage;
  p.archive = std::string(archivePath);
  std::string archiveName = fileNameOf(archivePath);
  p.name = upperCase(archiveName.substr(0, archiveName.rfind('.')));
  if (!isPackageName(p.name)) {
    dos.write("VOLKIT: " + printable(archivePath) + " is not a package archive (NAME.ZIP).\r\n");
    return kExitUsage;
  }
  if (p.root.size() > 3 && !dos.isDirectory(p.root.substr(0, p.root.size() - 1))) {
    dos.write("VOLKIT: the DOS directory " + p.root + " does not exist.\r\n");
    return kExitUsage;
  }
  std::string list = p.root + "PACKAGES\\" + p.name + ".LST";
  if (dos.isFile(list)) {
    dos.write("VOLKIT: " + p.name + " is already installed (" + list + ").\r\n");
    return kExitConflict;
  }
  int checked = check(dos, p);
  return checked != kExitDone ? checked : unpack(dos, p);
}

}  // namespace pc::volkit
