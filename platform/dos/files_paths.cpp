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
  if (auto shown = l.byName.find(upperName); shown != l.byName.end())
    return tellIfOutside(s, drive, dir, l, shown->second);
  auto it = l.hidden.find(upperName);
  if (it == l.hidden.end()) return;
  for (const auto& h : it->second) note(s, hostPathOf(s, drive, dir, h.host), h.why);
}

Result<Place, uint16_t> resolvePath(DosFiles::State& s, std::string_view path) {
  using doserr::kFileNotFound;
  using doserr::kPathNotFound;
  if (path.empty() || path.size() > kMaxPath) return failure(kPathNotFound);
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
  std::shared_ptr<fshost::HostDir> node = s.tree.root(drive);
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size() && !invalid;
    auto l = s.tree.listing(*node);
    auto found = l->byName.find(parts[i]);
    if (found == l->byName.end()) {
      noteNotShown(s, drive, *node, *l, parts[i]);
      if (!last) return failure(kPathNotFound);
      // Another host entry that DOS does not show (such as "a.txt" beside "A.txt") would take
      // that name: creating it would add a third one.
      if (l->hidden.count(parts[i])) return failure(kFileNotFound);
      r.parent = std::move(node);
      r.listing = std::move(l);
      r.name = parts[i];
      return r;
    }
    size_t index = found->second;
    if (!last) {
      auto child = s.tree.child(drive, *node, *l, index);
      if (!child) {
        tellIfOutside(s, drive, *node, *l, index);
        return failure(kPathNotFound);
      }
      node = std::move(child);
      continue;
    }
    const fshost::Entry& e = l->visible[index];
    r.name = parts[i];
    if (e.kind == fshost::Kind::File || e.kind == fshost::Kind::Directory) {
      r.isDirectory = e.kind == fshost::Kind::Directory;
    } else {  // a link, or a name the listing did not tell the kind of
      fshost::Target t = s.tree.target(drive, *node, *l, index);
      if (t.kind == fshost::Kind::Special) note(s, hostPathOf(s, drive, *node, e.host), fshost::kSpecial);
      if (t.outside) note(s, hostPathOf(s, drive, *node, e.host), fshost::kLeadsOutside);
      if (t.kind != fshost::Kind::File && t.kind != fshost::Kind::Directory) return failure(kFileNotFound);
      r.isDirectory = t.kind == fshost::Kind::Directory;
      if (e.kind == fshost::Kind::Link) r.target = std::move(t);
    }
    r.exists = true;
    r.parent = std::move(node);
    r.listing = std::move(l);
    r.index = index;
    return r;
  }
  if (invalid) {
    noteNotShown(s, drive, *node, *s.tree.listing(*node), *invalid);
    return failure(invalidLast ? kFileNotFound : kPathNotFound);
  }
  r.exists = r.isDirectory = true;
  r.dir = std::move(node);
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
  size_t cut = path.find_last_of("\\/:");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  last = last.substr(0, last.find('.'));
  if (last.empty()) return std::nullopt;
  return s.devices.find(last);
}

bool parentExists(DosFiles::State& s, std::string_view path) {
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
