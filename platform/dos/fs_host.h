// The host side of a mapped drive: the entries of a host directory that DOS shows, DOS
// attributes kept in the extended attribute user.DOSATTRIB, time stamps in DOS form.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/dos_interface.h"
#include "platform/dos/unique_fd.h"

namespace pc::fshost {

struct Entry {
  std::string name;          // upper-case 8.3, as DOS shows it
  std::string host;          // the host name
  bool mayBeLink = true;     // a symbolic link, or of a type the listing did not tell
  bool isDirectory = false;  // as the listing told; meaningful when not mayBeLink
};

struct Info {
  bool exists = false;
  bool isDirectory = false;
  uint8_t attributes = 0;
  uint32_t size = 0;  // cut at 4 GiB - 1
  uint16_t time = 0, date = 0;
};
Info stat(const std::filesystem::path& p);

// A host directory as DOS sees it.
struct Listing {
  std::vector<Entry> visible;                      // sorted by name
  std::unordered_map<std::string, size_t> byName;  // shown name -> index in visible
  std::unordered_set<std::string> upperNames;      // every host name in upper case, hidden ones too
  // Set while the host tells of every change in the directory: what is known of its files then
  // stays true until the listing is dropped.
  bool watched = false;
  mutable std::vector<std::optional<Info>> known;  // per entry of visible, filled on demand
};
std::shared_ptr<Listing> readListing(const std::filesystem::path& dir);
// The size, time and attributes of entry `index` of the listing of `dir`.
Info entryInfo(const Listing& listing, size_t index, const std::filesystem::path& dir);

// Listings kept between calls while a directory is unchanged. Where the host's change notices
// (inotify) are available, a directory is watched from before it is read, and any notice drops
// its listing. Elsewhere a listing is checked by the directory's device, inode and modification
// time, and kept only when that time lay well in the past when it was read: the host stamps
// times from a coarse clock, so a change within a few milliseconds of an earlier one may leave
// the time as it was.
class DirectoryCache {
 public:
  DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // `call` numbers the DOS call asking: a directory checked once within a call is not checked
  // again in it (DOS's own changes clear the cache).
  std::shared_ptr<const Listing> get(const std::filesystem::path& dir, uint64_t call = 0);
  void clear();

 private:
  struct Slot {
    dev_t dev;
    ino_t ino;
    timespec mtime;
    std::shared_ptr<const Listing> listing;
    uint64_t checkedInCall = 0;
    int watch = -1;
  };
  void drain();  // drops the listings that change notices arrived for
  void forgetWatch(int watch);

  std::unordered_map<std::string, Slot> slots_;
  std::unordered_multimap<int, std::string> watched_;  // watch -> directories
  UniqueFd notify_;                                    // inotify; none when the host has none
  uint64_t drainedInCall_ = 0;
};

// The entries of a host directory that DOS shows, sorted by name: names that fit 8.3, unique
// when compared in upper case (two host names that differ only in case hide each other).
std::vector<Entry> listVisible(const std::filesystem::path& dir);

// The host entry shown as `name83` in `dir`, if any.
std::optional<std::string> findVisible(const std::filesystem::path& dir, const std::string& name83);

// Whether `p` (an absolute path made of existing components) lies inside `root` (a canonical
// directory) once every symbolic link is followed.
bool staysInside(const std::filesystem::path& p, const std::filesystem::path& root);

// Writes the hidden, system, archive and read-only bits (user.DOSATTRIB where supported; the
// read-only bit also as the host's owner write permission). False on a host error.
bool setAttributes(const std::filesystem::path& p, uint8_t attributes);

// DOS packed time and date of a host time stamp (local time) and back.
void toDosTime(int64_t unixSeconds, uint16_t& time, uint16_t& date);
int64_t fromDosTime(uint16_t time, uint16_t date);

// Whether the host file system at `dir` keeps user extended attributes.
bool supportsUserXattr(const std::filesystem::path& dir);

}  // namespace pc::fshost
