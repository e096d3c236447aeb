/*
 * Turns group folders of ZIP archives into install media in two phases. First the folders are read
 * into groups of packages in memory, each package with its index fields and its information text,
 * and the groups are checked together; only then are directories made and files written. Archive
 * contents are not kept, so the write phase copies from the source paths, which must still be
 * there. Names are upper-cased as they are read, and the later comparisons rely on that. What
 * stops the build is thrown as MediaError, while things left out become warnings in the summary.
 */
#include "tools/media/media_builder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/programs/volkit_archive.h"
#include "platform/programs/volkit_paths.h"
#include "tools/media/lsm.h"

namespace ordane::media {

namespace fs = std::filesystem;

namespace {

struct Package {
  std::string name;  // upper case
  fs::path archive;
  std::string version, description;
  std::string pkginfo;  // the package information file's text
};

struct Group {
  std::string name;  // upper case
  std::vector<Package> packages;
};

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

std::string shown(const fs::path& p) { return pc::volkit::printable(p.string()); }

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw MediaError(shown(p) + ": cannot be read");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw MediaError(shown(p) + ": cannot be read");
  return bytes;
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  // Closing before the test flushes the buffer, so a write that fails only then is reported too.
  out.close();
  if (!out) throw MediaError(shown(p) + ": cannot be written");
}

// The LSM file and the file list of one archive, checked as VOLKIT checks it before it
// installs anything: every name, every file's data.
Package readPackage(const std::string& group, const std::string& name, const fs::path& archive) {
  const std::string where = group + "\\" + name + ".ZIP";
  auto opened = pc::volkit::Archive::open(readBytes(archive));
  if (!opened) throw MediaError(where + ": not a ZIP archive VOLKIT can read: " + opened.error());
  pc::volkit::Archive& zip = **opened;
  auto entries = zip.listEntries();
  if (!entries) throw MediaError(where + ": VOLKIT would refuse it: " + entries.error());
  Package p{name, archive, "", "", ""};
  // The LSM file must carry the archive's own name: TED.ZIP needs APPINFO\TED.LSM. The comparison
  // with entry paths is exact.
  const std::string lsmPath = "APPINFO\\" + name + ".LSM";
  std::string lsm, files;
  bool found = false;
  for (const pc::volkit::ArchiveEntry& e : *entries) {
    if (e.target.directory) continue;
    std::string data;
    // Every file is read through although only the LSM text is kept, because an error in a file's
    // data shows up only in the result of the read.
    auto read = zip.read(e, [&](const uint8_t* b, size_t n) {
      if (e.target.path == lsmPath) data.append(reinterpret_cast<const char*>(b), n);
      return true;
    });
    if (!read) throw MediaError(where + ": VOLKIT would refuse it: " + read.error());
    if (e.target.path == lsmPath) {
      lsm = std::move(data);
      found = true;
    }
    files += e.target.path + "\r\n";
  }
  // An LSM file that is present but empty passes: the package then has an empty version and
  // description.
  if (!found) throw MediaError(where + ": has no " + lsmPath + " (the package's metadata)");
  const LsmFacts facts = readLsm(lsm);
  p.version = facts.version;
  p.description = facts.description;
  // The file list follows the archive's entry order, without directories and with the LSM file
  // itself.
  p.pkginfo = pkginfoHead(lsm) + files;
  return p;
}

// Directory iteration has no set order; sorting makes the warnings, and the error met first, the
// same on each run.
std::vector<fs::directory_entry> sortedEntries(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) entries.push_back(e);
  if (ec) throw MediaError(shown(dir) + ": " + ec.message());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// The archives of one group folder, by upper-case name.
Group readGroup(const fs::directory_entry& folder, MediaSummary& summary) {
  const std::string shownName = shown(folder.path().filename());
  Group g{upper(folder.path().filename().string()), {}};
  if (!pc::volkit::isPackageName(g.name))
    throw MediaError("group folder \"" + shownName + "\": not a DOS name (1 to 8 letters, digits or !#$%&'()-@^_`{}~)");
  for (const fs::directory_entry& e : sortedEntries(folder.path())) {
    const std::string file = e.path().filename().string();
    // The length test keeps the subtraction from wrapping and demands a name before the extension,
    // so a file called just ".zip" is left out.
    const bool zip = file.size() > 4 && upper(file.substr(file.size() - 4)) == ".ZIP";
    if (!zip || !e.is_regular_file()) {
      summary.warnings.push_back(g.name + "\\" + shown(e.path().filename()) + ": not a package archive, left out");
      continue;
    }
    const std::string name = upper(file.substr(0, file.size() - 4));
    if (!pc::volkit::isPackageName(name))
      throw MediaError(g.name + "\\" + shown(e.path().filename()) +
                       ": not a DOS name (1 to 8 letters, digits or !#$%&'()-@^_`{}~, then .ZIP)");
    // On a host that tells case apart, ted.zip and TED.ZIP can lie side by side, yet both would be
    // copied to TED.ZIP.
    for (const Package& other : g.packages)
      if (other.name == name) throw MediaError(g.name + "\\" + name + ".ZIP: two archives of that name");
    g.packages.push_back(readPackage(g.name, name, e.path()));
  }
  // The entries came in the order of their host names, where KERNEL.zip precedes command.zip
  // because capitals compare lower. The index needs the order of the upper-case names: COMMAND,
  // then KERNEL.
  std::sort(g.packages.begin(), g.packages.end(), [](const Package& a, const Package& b) { return a.name < b.name; });
  return g;
}

// A BASE folder that is absent, or was left out for having no archives, counts as lacking both
// packages, and one error names all that is missing.
void checkBase(const std::vector<Group>& groups) {
  auto base = std::find_if(groups.begin(), groups.end(), [](const Group& g) { return g.name == "BASE"; });
  std::vector<std::string> missing;
  for (const char* needed : {"KERNEL", "COMMAND"}) {
    const bool there = base != groups.end() && std::any_of(base->packages.begin(), base->packages.end(),
                                                           [&](const Package& p) { return p.name == needed; });
    if (!there) missing.push_back(needed);
  }
  if (missing.empty()) return;
  std::string what = missing.size() == 2 ? "KERNEL.ZIP and COMMAND.ZIP" : missing[0] + ".ZIP";
  throw MediaError("BASE lacks " + what +
                   ": install media need the kernel and the command shell there, and KAVELO finds the media by them");
}

// TABs separate the fields and a line end closes each package, so neither may occur in a version
// or description; readLsm delivers them that way.
std::string indexText(const Group& g, const std::string& title) {
  std::string text = "QZ-REPOV1\t1\t" + title + "\r\n";
  for (const Package& p : g.packages) text += lower(p.name) + "\t" + p.version + "\t" + p.description + "\r\n";
  return text;
}

}  // namespace

std::map<std::string, std::string> readTitles(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw MediaError(shown(file) + ": cannot be read");
  std::map<std::string, std::string> titles;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // The file is opened in binary mode, so getline leaves the CR of a DOS line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t cut = line.find_first_of(" \t", start);
    // For "editors  -" the name starts at 0, cut is 7 and the title starts at 9. A name with
    // nothing but blanks after it gives npos and is an error.
    const size_t title = cut == std::string::npos ? cut : line.find_first_not_of(" \t", cut);
    if (title == std::string::npos)
      throw MediaError(shown(file) + ":" + std::to_string(number) + ": a group name, then its title");
    std::string text = line.substr(title);
    text.erase(text.find_last_not_of(" \t") + 1);
    // A later line for the same group replaces the earlier title.
    titles[upper(line.substr(start, cut - start))] = text;
  }
  return titles;
}

MediaSummary buildMedia(const MediaOptions& options) {
  MediaSummary summary;
  if (!fs::is_directory(options.packages)) throw MediaError(shown(options.packages) + ": not a directory");
  // OUT itself may exist and hold other things; only these two names must be free.
  for (const char* part : {"PACKAGES", "PKGINFO"})
    if (fs::exists(options.out / part))
      throw MediaError(shown(options.out / part) + ": already there (the builder writes new media only)");

  std::vector<Group> groups;
  for (const fs::directory_entry& e : sortedEntries(options.packages)) {
    if (!e.is_directory()) {
      summary.warnings.push_back(shown(e.path().filename()) + ": not a group folder, left out");
      continue;
    }
    Group g = readGroup(e, summary);
    for (const Group& other : groups)
      if (other.name == g.name) throw MediaError("group " + g.name + ": two folders of that name");
    if (g.packages.empty()) {
      summary.warnings.push_back(g.name + ": no package archives, left out");
      continue;
    }
    groups.push_back(std::move(g));
  }
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.name < b.name; });
  checkBase(groups);
  // A title without a group is only a warning. This also meets titles of groups left out as empty,
  // so it must run after the groups are collected.
  for (const auto& titled : options.titles)
    if (std::none_of(groups.begin(), groups.end(), [&](const Group& g) { return g.name == titled.first; }))
      summary.warnings.push_back("titles: no group " + titled.first);

  // The package information files, one per package name: two groups may hold a package of one
  // name only when its information is the same.
  std::map<std::string, const Package*> pkginfo;
  for (const Group& g : groups)
    for (const Package& p : g.packages) {
      // An unset option selects every package, an empty set none. Packages not selected skip the
      // clash check below, as no file is written for them.
      if (options.pkginfo && !options.pkginfo->count(p.name)) continue;
      // The map points into `groups`, which must not be sorted or changed from here on. emplace
      // keeps the first package of a name; a second with identical text shares its file, but
      // KERNEL 2.0 in one group and KERNEL 9 in another is an error.
      auto [at, fresh] = pkginfo.emplace(p.name, &p);
      if (!fresh && at->second->pkginfo != p.pkginfo)
        throw MediaError(p.name + ": two groups hold packages of that name with different information, and " +
                         "PKGINFO\\" + p.name + ".TXT can hold only one");
    }

  std::error_code ec;
  // The first write: an error thrown above leaves OUT untouched. This call also creates OUT when
  // it does not exist.
  fs::create_directories(options.out / "PACKAGES", ec);
  if (ec) throw MediaError(shown(options.out / "PACKAGES") + ": " + ec.message());
  for (const Group& g : groups) {
    const fs::path dir = options.out / "PACKAGES" / g.name;
    fs::create_directory(dir, ec);
    if (ec) throw MediaError(shown(dir) + ": " + ec.message());
    for (const Package& p : g.packages) {
      fs::copy_file(p.archive, dir / (p.name + ".ZIP"), ec);
      if (ec) throw MediaError(shown(dir / (p.name + ".ZIP")) + ": " + ec.message());
    }
    auto titled = options.titles.find(g.name);
    // Without a table entry the title is the folder's name in lower case, so EDITORS is titled
    // "editors".
    const std::string title = titled != options.titles.end() ? titled->second : lower(g.name);
    if (title != "-") writeText(dir / "INDEX.LST", indexText(g, title));
    // Counts copied archives, so a name held by two groups counts twice.
    summary.packages += int(g.packages.size());
  }
  summary.groups = int(groups.size());
  // When no package was selected, no PKGINFO directory is made.
  if (!pkginfo.empty()) {
    fs::create_directory(options.out / "PKGINFO", ec);
    if (ec) throw MediaError(shown(options.out / "PKGINFO") + ": " + ec.message());
    for (const auto& [name, p] : pkginfo) writeText(options.out / "PKGINFO" / (name + ".TXT"), p->pkginfo);
  }
  return summary;
}

}  // namespace ordane::media
