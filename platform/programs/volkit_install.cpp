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

  // Creates the file and fills it from `fill`, which calls the given writer with the data.
  bool writeFile(const std::string& path,
                 const std::function<bool(const std::function<bool(const uint8_t*, size_t)>&)>& fill) {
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
  if (dir.empty()) dos.write("VOLKIT: DOSDIR is not set.\r\n");
  else if (dir.back() != '\\') dir += '\\';
  return dir;
}

int install(DosIo& dos, std::string_view archivePath) {
  std::string root = dosDirectory(dos);
  if (root.empty()) return kExitUsage;
  std::string archiveName = fileNameOf(archivePath);
  std::string name = upperCase(archiveName.substr(0, archiveName.rfind('.')));
  if (!isPackageName(name)) {
    dos.write("VOLKIT: " + printable(archivePath) + " is not a package archive (NAME.ZIP).\r\n");
    return kExitUsage;
  }
  std::string list = root + "PACKAGES\\" + name + ".LST";
  std::string metadata = "APPINFO\\" + name + ".LSM";
  if (root.size() > 3 && !dos.isDirectory(root.substr(0, root.size() - 1))) {
    dos.write("VOLKIT: the DOS directory " + root + " does not exist.\r\n");
    return kExitUsage;
  }
  if (dos.isFile(list)) {
    dos.write("VOLKIT: " + name + " is already installed (" + list + ").\r\n");
    return kExitConflict;
  }

  std::string archive(archivePath);
  auto bytes = dos.readFile(archive, kMaxArchiveBytes);
  if (!bytes) {
    if (dos.error() == 8) {
      dos.write("VOLKIT: " + archive + " is larger than " + std::to_string(kMaxArchiveBytes >> 20) + " MB.\r\n");
      return kExitDamaged;
    }
    dos.write("VOLKIT: cannot read " + archive + ": " + dosErrorText(dos.error()) + ".\r\n");
    return kExitNotFound;
  }
  std::string error;
  auto damaged = [&](const std::string& why) {
    dos.write("VOLKIT: " + archive + " is damaged: " + why + ". Nothing was installed.\r\n");
    return kExitDamaged;
  };
  auto zip = Archive::open(std::move(*bytes), error);
  if (!zip) return damaged(error);
  std::vector<ArchiveEntry> entries;
  if (!zip->listEntries(entries, error)) {
    dos.write("VOLKIT: " + archive + " is refused: " + error + ". Nothing was installed.\r\n");
    return kExitDamaged;
  }
  uint64_t total = 0;
  size_t files = 0;
  for (const ArchiveEntry& e : entries) {
    if (e.target.directory) continue;
    ++files;
    total += e.size;
    if ((root + e.target.path).size() >= 128)
      return damaged("entry \"" + printable(e.name) + "\" makes a path longer than DOS allows");
  }
  if (files == 0) return damaged("it holds no files");
  if (total > kMaxPackageBytes) return damaged("its files add up to more than " + std::to_string(kMaxPackageBytes >> 20) + " MB");
  for (const ArchiveEntry& e : entries)
    if (!e.target.directory && !zip->read(e, [](const uint8_t*, size_t) { return true; }, error)) return damaged(error);

  // Nothing of another package, nor the user's own files, is overwritten; a metadata file
  // left from an earlier install of this package is.
  for (const ArchiveEntry& e : entries) {
    std::string full = root + e.target.path;
    bool inTheWay = e.target.directory ? dos.isFile(full) : dos.attributes(full).has_value();
    if (inTheWay && e.target.path != metadata) {
      dos.write("VOLKIT: cannot install " + name + ": " + full + " is in the way. Nothing was installed.\r\n");
      return kExitConflict;
    }
  }

  dos.write("Installing " + name + " from " + archive + "\r\n");
  Unpacker out(dos, root);
  auto writeFailed = [&] {
    out.takeBack();
    dos.write("VOLKIT: cannot write " + out.failure() + ". Nothing of " + name + " was kept.\r\n");
    return kExitWriteFailed;
  };
  std::string listText;
  for (const ArchiveEntry& e : entries) {
    if (e.target.directory) {
      if (!out.makeDirectories(e.target.path)) return writeFailed();
      continue;
    }
    error.clear();
    bool ok = out.writeFile(e.target.path, [&](const std::function<bool(const uint8_t*, size_t)>& sink) {
      return zip->read(e, sink, error);
    });
    if (!ok) {
      if (!error.empty()) {  // the data changed since it was checked: cannot happen with a buffer
        out.takeBack();
        return damaged(error);
      }
      return writeFailed();
    }
    dos.write("  " + e.target.path + "\r\n");
    listText += e.target.path + "\r\n";
  }
  bool listed = out.writeFile("PACKAGES\\" + name + ".LST", [&](const std::function<bool(const uint8_t*, size_t)>& sink) {
    return sink(reinterpret_cast<const uint8_t*>(listText.data()), listText.size());
  });
  if (!listed) return writeFailed();
  dos.write(name + " installed: " + std::to_string(files) + (files == 1 ? " file.\r\n" : " files.\r\n"));
  return kExitDone;
}

}  // namespace pc::volkit
