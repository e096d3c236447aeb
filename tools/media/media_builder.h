// Install media from a folder of package archives sorted into group folders, laid out as
// KAVELO reads them:
//   OUT\PACKAGES\<GROUP>\<NAME>.ZIP   the archives, copied
//   OUT\PACKAGES\<GROUP>\INDEX.LST    the group index: its title, and each package's version
//                                     and description from the LSM file in its archive
//   OUT\PKGINFO\<NAME>.TXT            the package's LSM file followed by its file list
// Everything is read and checked before anything is written: a wrong name, an archive VOLKIT
// would refuse, a missing LSM file, a BASE group without the kernel and the command shell is
// an error, and OUT is left alone.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ordane::media {

struct MediaError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MediaOptions {
  std::filesystem::path packages;  // <group>/<name>.zip
  std::filesystem::path out;       // gets PACKAGES and PKGINFO; neither may exist yet
  // Group titles by upper-case group name; a group that is not there is titled with its
  // folder's name, a title of "-" gives the group no index.
  std::map<std::string, std::string> titles;
  // The packages (upper-case names) that get a package information file; all when not set.
  std::optional<std::set<std::string>> pkginfo;
};

struct MediaSummary {
  int groups = 0;
  int packages = 0;
  std::vector<std::string> warnings;  // things left out, table entries without a group
};

// The titles table: a line per group, its name, a TAB or blanks, and its title; empty lines
// and lines beginning with "#" are skipped.
std::map<std::string, std::string> readTitles(const std::filesystem::path& file);

MediaSummary buildMedia(const MediaOptions& options);

}  // namespace ordane::media
