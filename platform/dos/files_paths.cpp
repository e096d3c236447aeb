// Resolution of DOS paths to the host directories held for them, confined to each drive.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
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

namespace {
void note(DosFiles::State& s, const std::string& hostPath, const char* why) {
  if (!s.noted.insert(hostPath).second) return;
  std::string text = "not visible to DOS: " + hostPath + " (" + why + ")\n";
  if (s.config.hostNotes)
    s.config.hostNotes(text);
  else
    std::fputs(text.c_str(), stderr);
}

std::string hostPathOf(const DosFiles::State& s, char drive, const fshost::HostDir& dir, const std::string& name) {
  std::string out = s.tree.rootPath(drive);
  if (!dir.rel.empty()) out += "/" + dir.rel;
  return name.empty() ? out : out + "/" + name;
}

void tellIfOutside(DosFiles::State& s, char drive, fshost::HostDir& dir, const fshost::Listing& l, size_t index) {
  const fshost::Entry& e = l.visible[index];
  if (e.kind != fshost::Kind::Link) return;
  if (s.tree.target(drive, dir, l, index).outside) note(s, hostPathOf(s, drive, dir, e.host), fshost::kLeadsOutside);
}
}  // namespace

void noteNotShown(DosFiles::State& s, char drive, fshost::HostDir& dir, const fshost::Listing& l,
                  const std::string& upperName) {
  noteNotShown(s, drive, dir, l, upperName, l.find(upperName));
}

void noteNotShown(DosFiles::State& s, char drive, fshost::HostDir& dir, const fshost::Listing& l,
                  const std::string& upperName, size_t shown) {
  if (shown != fshost::Listing::npos) return tellIfOutside(s, drive, dir, l, shown);
  if (l.hidden.empty()) return;
  auto it = l.hidden.find(upperName);
  if (it == l.hidden.end()) return;
  for (const auto& h : it->second) note(s, hostPathOf(s, drive, dir, h.host), h.why);
}

namespace {
using doserr::kFileNotFound;
using doserr::kPathNotFound;

// The last part of a path, `name` (8.3), in the directory `node` that holds it, into `r`, which
// has the drive and the canonical DOS path: 0, or the DOS error.
uint16_t lastPart(DosFiles::State& s, Place& r, std::shared_ptr<fshost::HostDir> node, const std::string& name) {
  char drive = r.drive;
  auto l = s.tree.listing(*node);
  r.name = name;
  size_t index = l->find(name);
  if (index == fshost::Listing::npos) {
    noteNotShown(s, drive, *node, *l, name);
    // Another host entry that DOS does not show (such as "a.txt" beside "A.txt") would take
    // that name: creating it would add a third one.
    if (l->hidden.count(name)) return kFileNotFound;
    r.parent = std::move(node);
    r.listing = std::move(l);
    return 0;
  }
  const fshost::Entry& e = l->visible[index];
  if (e.kind == fshost::Kind::File || e.kind == fshost::Kind::Directory) {
    r.isDirectory = e.kind == fshost::Kind::Directory;
  } else {  // a link, or a name the listing did not tell the kind of
    fshost::Target t = s.tree.target(drive, *node, *l, index);
    if (t.kind == fshost::Kind::Special) note(s, hostPathOf(s, drive, *node, e.host), fshost::kSpecial);
    if (t.outside) note(s, hostPathOf(s, drive, *node, e.host), fshost::kLeadsOutside);
    if (t.kind != fshost::Kind::File && t.kind != fshost::Kind::Directory) return kFileNotFound;
    r.isDirectory = t.kind == fshost::Kind::Directory;
    if (e.kind == fshost::Kind::Link) r.target = std::move(t);
  }
  r.exists = true;
  r.parent = std::move(node);
  r.listing = std::move(l);
  r.index = index;
  return 0;
}

// An absolute path with a drive ("C:\DIR\NAME"): where its directory part ends; npos for any
// other path, and for one whose last part is no plain name.
size_t knownDirectoryCut(std::string_view path) {
  if (path.size() < 4 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return std::string_view::npos;
  size_t cut = path.size();
  while (cut > 2 && path[cut - 1] != '\\' && path[cut - 1] != '/') --cut;
  std::string_view last = path.substr(cut);
  if (last.empty() || last == "." || last == "..") return std::string_view::npos;
  return cut - 1;
}

// A path whose directory was resolved before, while nothing changed there since: only its last
// part is looked up, into `r`. Nothing when the directory is not known, else 0 or the DOS error.
std::optional<uint16_t> resolveInKnownDirectory(DosFiles::State& s, std::string_view path, Place& r) {
  size_t cut = knownDirectoryCut(path);
  if (cut == std::string_view::npos) return std::nullopt;
  DosFiles::State::KnownDirectory* known = knownDirectory(s, path.substr(0, cut));
  if (!known) return std::nullopt;
  auto name = dosnames::to83(path.substr(cut + 1));
  if (!name) return std::nullopt;  // the full walk tells what is wrong
  r.drive = known->dosPath[0];
  r.dosPath.reserve(known->dosPath.size() + 1 + name->size());
  r.dosPath = known->dosPath;
  if (r.dosPath.size() > 3) r.dosPath += '\\';
  r.dosPath += *name;
  return lastPart(s, r, known->dir.lock(), *name);
}
}  // namespace

namespace {
constexpr size_t kMaxKnownDirectories = 512;
}  // namespace

DosFiles::State::KnownDirectory* knownDirectory(DosFiles::State& s, std::string_view path) {
  auto it = s.knownDirectories.find(path);
  if (it == s.knownDirectories.end()) return nullptr;
  s.tree.refresh(s.dos.callSerial());
  // A directory that a change dropped from the tree is walked to again.
  std::shared_ptr<fshost::HostDir> dir = it->second.dir.lock();
  if (!dir || !dir->attached) {
    s.knownDirectories.erase(it);
    return nullptr;
  }
  return &it->second;
}

void rememberDirectory(DosFiles::State& s, std::string_view path, const std::shared_ptr<fshost::HostDir>& dir,
                       const std::shared_ptr<fshost::HostDir>& parent, std::string dosPath) {
  if (!dir || !dir->attached) return;
  if (s.knownDirectories.size() >= kMaxKnownDirectories) s.knownDirectories.clear();
  s.knownDirectories.insert_or_assign(std::string(path),
                                      DosFiles::State::KnownDirectory{dir, std::move(dosPath), parent});
}

Result<Place, uint16_t> resolvePath(DosFiles::State& s, std::string_view path) {
  if (path.empty() || path.size() > kMaxPath) return failure(kPathNotFound);
  {
    Place r;
    if (auto known = resolveInKnownDirectory(s, path, r)) {
      if (*known) return failure(*known);
      return r;
    }
  }
  auto split = dosnames::splitPath(path);
  if (!split) return failure(kPathNotFound);
  char drive = split->drive ? split->drive : char('A' + currentDriveOf(s.m) % 26);
  if (!driveValid(s, drive)) return failure(kPathNotFound);

  std::vector<std::string> raw;
  if (!split->absolute) {
    auto cur = dosnames::splitPath(s.cwd[size_t(drive - 'A')]);
    if (cur) raw = std::move(cur->parts);
  }
  raw.insert(raw.end(), std::make_move_iterator(split->parts.begin()), std::make_move_iterator(split->parts.end()));
  // Lexical normalisation: ".." stops at the root. A part that is no DOS name fails the path.
  std::vector<std::string> parts;
  std::optional<std::string> invalid;  // that part, in upper case
  bool invalidLast = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string& p = raw[i];
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    auto name = dosnames::to83(p);
    if (!name) {
      invalid = dosnames::upper(p);
      invalidLast = i + 1 == raw.size();
      break;
    }
    parts.push_back(std::move(*name));
  }

  Place r;
  r.drive = drive;
  r.dosPath = std::string(1, drive) + ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r.dosPath += '\\';
    r.dosPath += parts[i];
  }
  size_t directoryLength = parts.empty() ? 3 : r.dosPath.size() - parts.back().size() - (parts.size() > 1);
  if (!invalid && directoryLength > kMaxDirectory) return failure(kPathNotFound);

  if (drive == 'Z') {
    if (invalid) return failure(invalidLast ? kFileNotFound : kPathNotFound);
    r.onProgramDrive = true;
    if (parts.empty()) {
      r.exists = r.isDirectory = true;
    } else if (parts.size() == 1) {
      r.exists = programFileContent(s, parts[0]) != nullptr;
      r.name = parts[0];
    } else {
      return failure(kPathNotFound);
    }
    return r;
  }

  s.tree.refresh(s.dos.callSerial());
  std::shared_ptr<fshost::HostDir> node = s.tree.root(drive), above;
  size_t directories = invalid ? parts.size() : parts.empty() ? 0 : parts.size() - 1;
  for (size_t i = 0; i < directories; ++i) {
    auto l = s.tree.listing(*node);
    size_t found = l->find(parts[i]);
    if (found == fshost::Listing::npos) {
      noteNotShown(s, drive, *node, *l, parts[i]);
      return failure(kPathNotFound);
    }
    auto child = s.tree.child(drive, *node, *l, found);
    if (!child) {
      tellIfOutside(s, drive, *node, *l, found);
      return failure(kPathNotFound);
    }
    above = std::move(node);
    node = std::move(child);
  }
  if (invalid) {
    noteNotShown(s, drive, *node, *s.tree.listing(*node), *invalid);
    return failure(invalidLast ? kFileNotFound : kPathNotFound);
  }
  if (parts.empty()) {
    r.exists = r.isDirectory = true;
    r.dir = std::move(node);
    return r;
  }
  // The directory part of an absolute path with a drive is remembered while it stays in the tree.
  if (size_t cut = knownDirectoryCut(path); cut != std::string_view::npos)
    rememberDirectory(s, path.substr(0, cut), node, above, r.dosPath.substr(0, directoryLength));
  if (uint16_t error = lastPart(s, r, std::move(node), parts.back())) return failure(error);
  return r;
}

std::shared_ptr<fshost::HostDir> openDirectory(DosFiles::State& s, const Place& p) {
  if (p.dir) return p.dir;
  if (!p.isDirectory || !p.parent || !p.index) return nullptr;
  return s.tree.child(p.drive, *p.parent, *p.listing, *p.index);
}

HostName hostNameOf(const Place& p) {
  if (p.target) return {p.target->dir, &p.target->name};
  if (const fshost::Entry* e = p.entry()) return {p.parent->fd.get(), &e->host};
  return {};
}

fshost::Info infoOf(DosFiles::State& s, const Place& p) {
  if (p.parent && p.index) return s.tree.info(p.drive, *p.parent, *p.listing, *p.index);
  fshost::Info info;
  struct stat st;
  if (p.dir && ::fstat(p.dir->fd.get(), &st) == 0) info = fshost::infoFrom(st, std::nullopt);
  return info;
}

void changedDirectory(DosFiles::State& s, const Place& p) {
  if (p.parent) s.tree.changed(*p.parent);
  ++s.contentGeneration;
}

std::optional<FarPtr> deviceNamed(const DosFiles::State& s, std::string_view path) {
  if (path.size() > kMaxPath) return std::nullopt;
  std::string_view last = path.substr(dosnames::lastPartAt(path, true));
  last = last.substr(0, last.find('.'));
  if (last.empty()) return std::nullopt;
  return s.devices.find(last);
}

bool parentExists(DosFiles::State& s, std::string_view path) {
  size_t at = dosnames::lastPartAt(path);
  if (at == 0) {
    // "NUL" or "C:NUL": the current directory of that drive.
    if (path.size() >= 2 && path[1] == ':') return driveValid(s, dosnames::upper(path.substr(0, 1))[0]);
    return true;
  }
  std::string dir(path.substr(0, at));
  if (dir.size() > 1 && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();  // keep "\" and "C:\"
  auto res = resolvePath(s, dir);
  return res && res->exists && res->isDirectory;
}

}  // namespace pc
