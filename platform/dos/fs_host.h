// The host side of a mapped drive, worked through directory descriptors: a name is only ever
// opened, examined or changed as one component of a directory held open (never through a
// symbolic link, never above it), so that nothing swapped on the host between two steps can
// lead outside. DOS attributes live in the extended attribute user.DOSATTRIB, time stamps in
// DOS form.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_interface.h"

namespace pc::fshost {

// What the host kernel offers beyond the plain *at calls; probed once per process.
struct Capabilities {
  bool openat2 = false;  // openat2 with RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS, RESOLVE_NO_MAGICLINKS
  bool xattrat = false;  // getxattrat and setxattrat on (directory, name)
  bool procFd = false;   // /proc/self/fd names open descriptors
  static const Capabilities& host();
};

// A name that is one component of a directory: not empty, no '/', not "." or "..".
bool isComponent(const std::string& name);

// Opens `name` (one component) in the directory `dir`, never following a symbolic link, with
// O_CLOEXEC | O_NOCTTY added; -1 with errno set otherwise (ELOOP for a link, EINVAL for a
// name that is no component).
int openIn(int dir, const std::string& name, int flags, mode_t mode = 0,
           const Capabilities& caps = Capabilities::host());

enum class Kind : uint8_t { Missing, File, Directory, Link, Special, Unknown };
Kind kindOf(mode_t mode);

struct Info {
  bool exists = false;
  bool isDirectory = false;
  Kind kind = Kind::Missing;
  uint8_t attributes = 0;
  uint32_t size = 0;  // cut at 4 GiB - 1
  uint16_t time = 0, date = 0;
  mode_t mode = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};
// Host time stamps in DOS form (local time), remembering the offset from UTC that the last ones
// had: the files of a directory mostly lie within the hour, and the host's conversion costs far
// more than the arithmetic. For one thread at a time.
class LocalTimes {
 public:
  void toDos(int64_t unixSeconds, uint16_t& time, uint16_t& date);

 private:
  int64_t from_ = 1, to_ = 0;  // the UTC seconds known to share offset_: none yet
  int64_t offset_ = 0;
};

// The DOS view of a stat and the attribute byte stored with it (if any).
Info infoFrom(const struct stat& st, std::optional<uint8_t> stored, LocalTimes* times = nullptr);
// `name` in `dir`, a link not followed (it gives kind Link and nothing else).
Info infoAt(int dir, const std::string& name, const Capabilities& caps = Capabilities::host(),
            LocalTimes* times = nullptr);

// The attribute byte stored with `name` in `dir` (a link not followed), if any.
std::optional<uint8_t> storedAttributesAt(int dir, const std::string& name,
                                          const Capabilities& caps = Capabilities::host());
// Writes the hidden, system, archive and read-only bits of `name` in `dir`, a regular file or
// a directory (user.DOSATTRIB where supported; the read-only bit of a file also as the host's
// owner write permission). False on a host error.
bool setAttributesAt(int dir, const std::string& name, uint8_t attributes,
                     const Capabilities& caps = Capabilities::host());

// The same on host paths, for tools and tests that prepare a drive from the host side.
bool setAttributes(const std::filesystem::path& p, uint8_t attributes);
bool supportsUserXattr(const std::filesystem::path& dir);

// DOS packed time and date of a host time stamp (local time) and back.
void toDosTime(int64_t unixSeconds, uint16_t& time, uint16_t& date);
int64_t fromDosTime(uint16_t time, uint16_t date);

// --- listings ---------------------------------------------------------------------------------
struct Entry {
  std::string name;            // upper-case 8.3, as DOS shows it
  std::string host;            // the host name
  Kind kind = Kind::Unknown;   // as the listing told: File, Directory, Link or Unknown
  std::array<char, 11> fcb{};  // name in the 11-byte directory form, for matching templates
};

// A host entry that DOS does not show, and why, for the notes on names not visible to DOS.
struct HiddenEntry {
  std::string host;
  const char* why;
};

// A host directory as DOS sees it: the names that fit 8.3, unique when compared in upper case
// (two host names that differ only in case hide each other), of regular files, directories and
// links. FIFOs, sockets and device nodes are not shown.
struct Listing {
  std::vector<Entry> visible;  // sorted by name
  // The index in visible of the entry shown under `name`, or npos.
  static constexpr size_t npos = size_t(-1);
  size_t find(std::string_view name) const;
  void index();                 // builds what find looks in, once visible is complete
  std::vector<uint32_t> slots;  // open addressing by a hash of the name: index + 1, 0 free
  // Every host name that is not shown, by its upper-case form: no DOS name may be made that
  // would collide with one.
  std::unordered_map<std::string, std::vector<HiddenEntry>> hidden;
};
inline constexpr const char* kNot83 = "name is not 8.3";
inline constexpr const char* kCaseTwin = "another name differs only in case";
inline constexpr const char* kSpecial = "not a regular file or directory";
inline constexpr const char* kLeadsOutside = "link leads outside the drive";

// The listing of the open directory `dir`, read from its start (`rewind`: the descriptor was
// read before). False on a host error.
bool readListing(int dir, Listing& out, bool rewind = true);

}  // namespace pc::fshost
