// Resolution of DOS paths to host files, confined to each drive's host directory.
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/dos/files_state.h"
#include "platform/dos/fs_host.h"
#include "platform/dos/names.h"

namespace pc {

namespace {
std::map<std::string, std::string> buildProgramFiles(const ProgramRegistry* programs) {
  std::map<std::string, std::string> out;
  if (!programs) return out;
  for (const auto& p : programs->all()) {
    auto name = dosnames::to83(p.fileName);
    if (!name) continue;
    out[*name] = "MZ" + std::string(30, '\0') + "ORDANE built-in program " + *name + "\r\n";
  }
  return out;
}

const std::map<std::string, std::string>& programFiles(const DosFiles::State& s) {
  // Built on first use, and again when programs were registered since.
  size_t n = s.config.programs ? s.config.programs->all().size() : 0;
  if (s.programFilesFor != n) {
    s.programFiles = buildProgramFiles(s.config.programs);
    s.programFilesFor = n;
  }
  return s.programFiles;
}
}  // namespace

const std::string* programFileContent(const DosFiles::State& s, const std::string& name83) {
  const auto& files = programFiles(s);
  auto it = files.find(name83);
  return it == files.end() ? nullptr : &it->second;
}

std::vector<std::string> programFileNames(const DosFiles::State& s) {
  std::vector<std::string> names;
  for (const auto& [name, content] : programFiles(s)) names.push_back(name);
  return names;
}

bool driveValid(const DosFiles::State& s, char letter) { return letter == 'Z' || s.roots.count(letter) > 0; }

Result<DosFiles::Resolved, uint16_t> resolvePath(const DosFiles::State& s, std::string_view path) {
  using doserr::kFileNotFound;
  using doserr::kPathNotFound;
  auto split = dosnames::splitPath(path);
  if (path.empty() || !split) return failure(kPathNotFound);
  char drive = split->drive ? split->drive : char('A' + currentDriveOf(s.m) % 26);
  if (!driveValid(s, drive)) return failure(kPathNotFound);

  std::vector<std::string> parts;
  if (!split->absolute) {
    auto cur = dosnames::splitPath(s.cwd[size_t(drive - 'A')]);
    if (cur) parts = cur->parts;
  }
  // Lexical normalisation: ".." stops at the root.
  std::vector<std::string> raw = std::move(parts);
  raw.insert(raw.end(), split->parts.begin(), split->parts.end());
  parts.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& p = raw[i];
    bool last = i + 1 == raw.size();
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    auto name = dosnames::to83(p);
    if (!name) return failure(last ? kFileNotFound : kPathNotFound);
    parts.push_back(*name);
  }

  DosFiles::Resolved r{};
  r.drive = drive;
  r.dosPath = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) r.dosPath += (i ? "\\" : "") + parts[i];

  if (drive == 'Z') {
    r.onProgramDrive = true;
    if (parts.empty()) {
      r.exists = r.isDirectory = true;
    } else if (parts.size() == 1) {
      r.exists = programFileContent(s, parts[0]) != nullptr;
    } else {
      return failure(kPathNotFound);
    }
    return r;
  }

  const std::filesystem::path& root = s.roots.at(drive);
  std::filesystem::path cur = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    auto listing = s.dirs.get(cur, s.dos.callSerial());
    auto found = listing->byName.find(parts[i]);
    if (found == listing->byName.end()) {
      if (!last) return failure(kPathNotFound);
      // Another host entry that DOS does not show (such as "a.txt" beside "A.txt") would take
      // that name: creating it would add a third one.
      if (listing->upperNames.count(parts[i])) return failure(kFileNotFound);
      r.host = cur / parts[i];
      return r;
    }
    const fshost::Entry& entry = listing->visible[found->second];
    std::filesystem::path next = cur / entry.host;
    // Only a symbolic link can lead out of a directory that lies inside the drive.
    if (entry.mayBeLink && !fshost::staysInside(next, root)) return failure(last ? kFileNotFound : kPathNotFound);
    bool isDir = entry.isDirectory;
    if (entry.mayBeLink) {  // the listing did not tell what the name leads to
      struct stat st;
      if (::stat(next.c_str(), &st) != 0) return failure(last ? kFileNotFound : kPathNotFound);
      isDir = S_ISDIR(st.st_mode);
    }
    if (!last && !isDir) return failure(kPathNotFound);
    if (last) r.isDirectory = isDir;
    cur = std::move(next);
  }
  r.exists = true;
  if (parts.empty()) r.isDirectory = true;
  r.host = cur;
  return r;
}

std::optional<FarPtr> deviceNamed(const DosFiles::State& s, std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  last = last.substr(0, last.find('.'));
  if (last.empty()) return std::nullopt;
  return s.devices.find(dosnames::upper(last));
}

bool parentExists(const DosFiles::State& s, std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    // "NUL" or "C:NUL": the current directory of that drive.
    if (path.size() >= 2 && path[1] == ':') return driveValid(s, dosnames::upper(path.substr(0, 1))[0]);
    return true;
  }
  std::string dir(path.substr(0, cut + 1));
  if (dir.size() > 1 && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();  // keep "\" and "C:\"
  auto res = resolvePath(s, dir);
  return res && res->exists && res->isDirectory;
}

}  // namespace pc
