/*
 * Opens, examines, lists and changes host directory entries through descriptors, and turns stats,
 * stored attribute bytes and host names into their DOS form. Capabilities probed once per process
 * choose the system call for a lookup, with older calls as the fallback. infoAt stats a name,
 * fetches its stored attributes and hands both to infoFrom, while setAttributesAt writes the same
 * extended attribute and the owner write bit. readListing converts raw directory records to 8.3
 * names, sorts them, sets colliding ones aside and builds the hash index that Listing::find needs.
 */
#include "platform/dos/fs_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/dos/names.h"
#include "platform/dos/unique_fd.h"

// getxattrat and setxattrat (Linux 6.13) share their numbers on every architecture but alpha;
// C libraries and kernel headers of before then do not name them.
#if !defined(__NR_getxattrat) && !defined(__alpha__)
#define __NR_setxattrat 463
#define __NR_getxattrat 464
#endif

namespace pc::fshost {

namespace {
constexpr const char* kXattr = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem | dosattr::kArchive;

// The kernel reads this block through a pointer and a size, so the layout must stay as it is;
// value holds the buffer's address in 64 bits on 32-bit hosts too.
struct XattrArgs {
  alignas(8) uint64_t value;
  uint32_t size;
  uint32_t flags;
};

long openat2Call(int dir, const char* name, int flags, mode_t mode) {
  open_how how{};
  how.flags = uint64_t(unsigned(flags));
  // openat2 refuses a nonzero mode when the flags create nothing, where openat would ignore it.
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return ::syscall(SYS_openat2, dir, name, &how, sizeof how);
}

#ifdef __NR_getxattrat
long getxattrat(int dir, const char* name, char* buf, size_t size) {
  XattrArgs args{reinterpret_cast<uintptr_t>(buf), uint32_t(size), 0};
  return ::syscall(__NR_getxattrat, dir, name, AT_SYMLINK_NOFOLLOW, kXattr, &args, sizeof args);
}
#endif

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::optional<uint8_t> parseStored(const char* buf, ssize_t n) {
  if (n <= 0) return std::nullopt;
  // The attribute carries no terminating zero, so it is copied into a string before strtoul reads
  // it.
  std::string text(buf, size_t(n));
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);  // "0x22" or a decimal number
  if (end == text.c_str()) return std::nullopt;
  // Bits outside the stored four are dropped, so the directory bit can come only from the stat in
  // infoFrom.
  return uint8_t(v & kStoredBits);
}

Capabilities probe() {
  Capabilities c;
  // An absolute name is refused by RESOLVE_BENEATH: EXDEV tells the call exists.
  c.openat2 = openat2Call(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0) < 0 && errno == EXDEV;
#ifdef __NR_getxattrat
  char buf[8];
  // An error such as a missing attribute still proves that the call exists; only ENOSYS, and EPERM
  // as a system call filter may return it, count as absent.
  c.xattrat = getxattrat(AT_FDCWD, "/", buf, sizeof buf) >= 0 || (errno != ENOSYS && errno != EPERM);
#endif
  UniqueFd root(::open("/", O_PATH | O_CLOEXEC));
  char link[8] = {};
  // The descriptor is known to be the root, so a working /proc gives a link of exactly one byte,
  // "/".
  c.procFd = root.valid() && ::readlink(procPath(root.get()).c_str(), link, sizeof link) == 1 && link[0] == '/';
  return c;
}
}  // namespace

const Capabilities& Capabilities::host() {
  static const Capabilities caps = probe();
  return caps;
}

bool isComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.size() <= NAME_MAX;
}

int openIn(int dir, const std::string& name, int flags, mode_t mode, const Capabilities& caps) {
  if (!isComponent(name)) {
    errno = EINVAL;
    return -1;
  }
  // O_NOFOLLOW is what stops the plain openat fallback at a link. Together with O_PATH it gives a
  // descriptor of the link itself instead of an error, so callers passing O_PATH must check the
  // type.
  flags |= O_CLOEXEC | O_NOFOLLOW;
  if (!(flags & O_PATH)) flags |= O_NOCTTY;  // openat2 takes nothing else beside O_PATH
  if (caps.openat2) {
    long fd;
    int tries = 0;
    // At most eight calls are made; after the last one the caller finds EAGAIN in errno.
    do fd = openat2Call(dir, name.c_str(), flags, mode);
    while (fd < 0 && errno == EAGAIN && ++tries < 8);  // a rename raced with the lookup
    return int(fd);
  }
  return ::openat(dir, name.c_str(), flags, mode);
}

Kind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Directory;
  if (S_ISLNK(mode)) return Kind::Link;
  return Kind::Special;
}

Info infoFrom(const struct stat& st, std::optional<uint8_t> stored, LocalTimes* times) {
  Info info;
  info.kind = kindOf(st.st_mode);
  info.exists = info.kind == Kind::File || info.kind == Kind::Directory;
  info.mode = st.st_mode;
  info.dev = st.st_dev;
  info.ino = st.st_ino;
  // Links and special files leave with kind, mode, device and inode only; size, times and
  // attributes stay zero.
  if (!info.exists) return info;
  info.isDirectory = info.kind == Kind::Directory;
  // DOS sizes have 32 bits: a 5 GiB file reports 4294967295, where a plain cast would leave
  // 1073741824.
  info.size = info.isDirectory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
  if (times)
    times->toDos(st.st_mtime, info.time, info.date);
  else
    toDosTime(st.st_mtime, info.time, info.date);
  // Without a stored byte a file counts as archive and a directory has no bits. The stat then
  // overrides: the directory bit follows the type, and a file without owner write permission is
  // read-only whatever was stored.
  uint8_t a = stored.value_or(info.isDirectory ? 0 : dosattr::kArchive);
  if (info.isDirectory) a = uint8_t((a & ~dosattr::kArchive) | dosattr::kDirectory);
  if (!(st.st_mode & S_IWUSR) && !info.isDirectory) a |= dosattr::kReadOnly;
  info.attributes = a;
  return info;
}

std::optional<uint8_t> storedAttributesAt(int dir, const std::string& name, const Capabilities& caps) {
  if (!isComponent(name)) return std::nullopt;
  // A value longer than 31 bytes makes the read fail and so counts as nothing stored.
  char buf[32];
  ssize_t n = -1;
#ifdef __NR_getxattrat
  if (caps.xattrat) return parseStored(buf, getxattrat(dir, name.c_str(), buf, sizeof buf - 1));
#endif
  if (caps.procFd) {
    // The magic link leads to exactly the directory held; the last name is not followed.
    n = ::lgetxattr((procPath(dir) + "/" + name).c_str(), kXattr, buf, sizeof buf - 1);
  } else {
    // Without /proc the object itself must be opened, and O_NONBLOCK keeps a FIFO without a writer
    // from hanging that open. An object that cannot be opened for reading comes back as having
    // nothing stored.
    UniqueFd fd(openIn(dir, name, O_RDONLY | O_NONBLOCK, 0, caps));
    struct stat st;
    if (fd.valid() && ::fstat(fd.get(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
      n = ::fgetxattr(fd.get(), kXattr, buf, sizeof buf - 1);
  }
  return parseStored(buf, n);
}

Info infoAt(int dir, const std::string& name, const Capabilities& caps, LocalTimes* times) {
  struct stat st;
  // Any failure of the stat, not just a missing name, gives the default Info with kind Missing.
  if (!isComponent(name) || ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  Kind kind = kindOf(st.st_mode);
  if (kind != Kind::File && kind != Kind::Directory) return infoFrom(st, std::nullopt, times);
  return infoFrom(st, storedAttributesAt(dir, name, caps), times);
}

bool setAttributesAt(int dir, const std::string& name, uint8_t attributes, const Capabilities& caps) {
  // One descriptor pins the object for every step; its /proc name leads to exactly it.
  UniqueFd pinned(openIn(dir, name, O_PATH, 0, caps));
  struct stat st;
  if (!pinned.valid() || ::fstat(pinned.get(), &st) != 0) return false;
  // O_PATH may have opened a link as itself; this check keeps it from being changed.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  // The mask is one byte wide, so the text is at most "0xFF" and fits. Its terminating zero is not
  // stored.
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", unsigned(attributes & kStoredBits));
  size_t len = std::char_traits<char>::length(text);
  mode_t mode = st.st_mode & 07777;
  // Read-only takes write permission from everyone, so 0664 becomes 0444. In the other direction
  // only the owner's bit is added, so 0444 becomes 0644.
  mode_t want = (attributes & dosattr::kReadOnly) ? mode_t(mode & ~0222) : mode_t(mode | S_IWUSR);
  // A directory keeps its host mode, just as infoFrom ignores that mode for the read-only bit.
  bool chmodWanted = !S_ISDIR(st.st_mode) && want != mode;
  int stored, changed = 0;
  if (caps.procFd) {
    std::string path = procPath(pinned.get());
    stored = ::setxattr(path.c_str(), kXattr, text, len, 0);
    // Saved because chmod may overwrite the errno that the check after both branches needs from
    // setxattr.
    int e = errno;
    if (chmodWanted) changed = ::chmod(path.c_str(), want);
    errno = e;
  } else {
    UniqueFd fd(openIn(dir, name, (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0) | O_RDONLY | O_NONBLOCK, 0, caps));
    struct stat again;
    // This open went by name again and may have reached a replacement, so device and inode must
    // match the pinned object. The pin keeps its inode number from being reused meanwhile.
    if (!fd.valid() || ::fstat(fd.get(), &again) != 0 || again.st_ino != st.st_ino || again.st_dev != st.st_dev)
      return false;
    stored = ::fsetxattr(fd.get(), kXattr, text, len, 0);
    int e = errno;
    if (chmodWanted) changed = ::fchmod(fd.get(), want);
    errno = e;
  }
  // ENOTSUP and EPERM are tolerated: the result then rests on chmod alone, and the hidden, system
  // and archive bits are not kept.
  if (stored != 0 && errno != ENOTSUP && errno != EPERM) return false;
  return changed == 0;
}

namespace {
// The directory of a host path and its last name, the directory open.
struct HostParent {
  UniqueFd dir;
  std::string name;
};
// An empty parent means the current directory. A path ending in a slash has an empty last name,
// which isComponent refuses later.
HostParent hostParent(const std::filesystem::path& p) {
  HostParent out;
  std::filesystem::path parent = p.parent_path();
  out.dir.reset(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  out.name = p.filename().string();
  return out;
}
}  // namespace

bool setAttributes(const std::filesystem::path& p, uint8_t attributes) {
  HostParent at = hostParent(p);
  return at.dir.valid() && setAttributesAt(at.dir.get(), at.name, attributes);
}

// Tried on a real file, since support depends on the filesystem; a directory where the file cannot
// be created also answers false.
bool supportsUserXattr(const std::filesystem::path& dir) {
  std::filesystem::path probe = dir / ".xattr-probe";
  FILE* f = std::fopen(probe.c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  bool ok = ::setxattr(probe.c_str(), kXattr, "0x20", 4, 0) == 0;
  ::unlink(probe.c_str());
  return ok;
}

namespace {
// Time packs hour, minute and two-second units into 5, 6 and 5 bits; date packs years since 1980,
// month and day into 7, 4 and 5. For example, 15 March 2024 13:45:31 gives time 0x6DAF and date
// 0x586F. Years after 2107 are held at 127, with month and day unchanged.
void packDos(const tm& lt, uint16_t& time, uint16_t& date) {
  // Earlier years have no DOS form. The tm_year of 0 that callers set after a failed conversion
  // ends here too.
  if (lt.tm_year < 80) {
    time = 0;
    date = (0 << 9) | (1 << 5) | 1;  // 1 January 1980
    return;
  }
  int year = std::min(lt.tm_year - 80, 127);
  time = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  date = uint16_t((year << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
}

// The calendar fields of seconds since 1970 on a clock without leap seconds.
tm civil(int64_t seconds) {
  // Rounds down rather than toward zero: second -1 gives day -1 and rest 86399, the last second of
  // 1969.
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - days * 86400;
  int64_t z = days + 719468;  // days since 1 March 0000
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // An era is 400 years or 146097 days, and years start in March so that a leap day comes last.
  // The corrections take out leap days before the division by 365. Second 0 has z 719468, era 4
  // and doe 135080, which give yoe 369 and doy 306.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Counted from March, the month lengths follow a pattern of 153 days in five months. A doy of
  // 306 gives mp 10, hence month 1 and day 1, and the January and February correction below lifts
  // year 1969 to 1970.
  int64_t mp = (5 * doy + 2) / 153;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  tm out{};
  out.tm_year = int(yoe + era * 400 + (month <= 2) - 1900);
  out.tm_mon = int(month - 1);
  out.tm_mday = int(doy - (153 * mp + 2) / 5 + 1);
  out.tm_hour = int(rest / 3600);
  out.tm_min = int(rest / 60 % 60);
  out.tm_sec = int(rest % 60);
  return out;
}

// Two host conversions this far apart at most share their offset with every second between
// them: no zone changes its offset twice within an hour.
constexpr int64_t kSameOffsetSpan = 3600;
}  // namespace

void toDosTime(int64_t unixSeconds, uint16_t& time, uint16_t& date) {
  time_t t = time_t(unixSeconds);
  tm lt{};
  if (!::localtime_r(&t, &lt)) lt.tm_year = 0;
  packDos(lt, time, date);
}

void LocalTimes::toDos(int64_t unixSeconds, uint16_t& time, uint16_t& date) {
  // The initial range, 1 to 0, contains no second, so the first call goes to the host's
  // conversion.
  if (from_ <= unixSeconds && unixSeconds <= to_) return packDos(civil(unixSeconds + offset_), time, date);
  time_t t = time_t(unixSeconds);
  tm lt{};
  if (!::localtime_r(&t, &lt)) lt.tm_year = 0;
  packDos(lt, time, date);
  if (lt.tm_year == 0) return;
  // Kept only where the arithmetic gives what the host gave (not so on a clock with leap
  // seconds).
  tm mine = civil(unixSeconds + lt.tm_gmtoff);
  if (mine.tm_year != lt.tm_year || mine.tm_mon != lt.tm_mon || mine.tm_mday != lt.tm_mday ||
      mine.tm_hour != lt.tm_hour || mine.tm_min != lt.tm_min || mine.tm_sec != lt.tm_sec)
    return;
  int64_t from = std::min(from_, unixSeconds), to = std::max(to_, unixSeconds);
  // The range grows only while the offset is the same and the whole span stays within the hour;
  // otherwise it restarts at this second. With one offset, stamps 0, 3000 and 4000 give the ranges
  // 0 to 0, 0 to 3000 and 4000 to 4000.
  if (from_ <= to_ && lt.tm_gmtoff == offset_ && to - from <= kSameOffsetSpan) {
    from_ = from;
    to_ = to;
  } else {
    from_ = to_ = unixSeconds;
    offset_ = lt.tm_gmtoff;
  }
}

int64_t fromDosTime(uint16_t time, uint16_t date) {
  tm lt{};
  lt.tm_year = (date >> 9) + 80;
  // Month 0 and day 0 are raised to 1. Fields too large, such as month 15 or second 62, are
  // carried over by mktime, which returns -1 for a time it cannot represent.
  lt.tm_mon = std::max(((date >> 5) & 15) - 1, 0);
  lt.tm_mday = std::max(date & 31, 1);
  lt.tm_hour = time >> 11;
  lt.tm_min = (time >> 5) & 63;
  lt.tm_sec = (time & 31) * 2;
  // A DOS stamp does not record summer time, so mktime decides.
  lt.tm_isdst = -1;
  return int64_t(::mktime(&lt));
}

namespace {
// A DOS name (at most 12 bytes) as two numbers that order as the name does.
struct NameKey {
  // The first eight bytes fill high from the top, the last four the upper half of low. Missing
  // bytes are zero, so a name sorts before longer ones that begin with it.
  uint64_t high = 0, low = 0;
  uint32_t index = 0;
  explicit NameKey(std::string_view name, uint32_t i) : index(i) {
    for (size_t k = 0; k < 12; ++k) {
      // Without the cast a byte above 127 could be sign-extended and overwrite bytes already
      // packed.
      uint64_t c = k < name.size() ? uint8_t(name[k]) : 0;
      if (k < 8)
        high |= c << (56 - 8 * k);
      else
        low |= c << (56 - 8 * (k - 8));
    }
  }
  bool sameName(const NameKey& o) const { return high == o.high && low == o.low; }
  // index takes no part, so equal names become neighbours but in no fixed order.
  bool operator<(const NameKey& o) const { return high != o.high ? high < o.high : low < o.low; }
};
}  // namespace

bool readListing(int dir, Listing& out, bool rewind) {
  out = Listing{};
  if (rewind && ::lseek(dir, 0, SEEK_SET) < 0) return false;
  std::vector<Entry> all;
  alignas(dirent64) char buf[32768];
  for (;;) {
    ssize_t n = ::getdents64(dir, buf, sizeof buf);
    // After an error visible is empty and hidden may be partly filled; find answers npos, as no
    // index was built.
    if (n < 0) return false;
    if (n == 0) break;
    all.reserve(all.size() + size_t(n) / 32);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      // Advanced before the skips below, which would otherwise meet the same record forever.
      at += e->d_reclen;
      std::string_view host = e->d_name;
      if (host == "." || host == "..") continue;
      // Some filesystems report no type; such an entry stays visible as Unknown.
      Kind kind = e->d_type == DT_REG       ? Kind::File
                  : e->d_type == DT_DIR     ? Kind::Directory
                  : e->d_type == DT_LNK     ? Kind::Link
                  : e->d_type == DT_UNKNOWN ? Kind::Unknown
                                            : Kind::Special;
      auto name = dosnames::to83(host);
      if (kind == Kind::Special || !name) {
        std::string key = dosnames::upper(host);
        out.hidden[key].push_back({std::string(host), kind == Kind::Special ? kSpecial : kNot83});
        continue;
      }
      all.push_back({std::move(*name), std::string(host), kind});
    }
  }
  // Sorted by name through keys, the entries moved once.
  std::vector<NameKey> keys;
  keys.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) keys.emplace_back(all[i].name, uint32_t(i));
  std::sort(keys.begin(), keys.end());
  out.visible.reserve(all.size());
  // Each pass handles one run of equal names, i up to j. A name standing alone is shown, while
  // Readme.txt and README.TXT both go to hidden under README.TXT.
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j].sameName(keys[i])) ++j;
    if (j == i + 1) {
      Entry& e = out.visible.emplace_back(std::move(all[keys[i].index]));
      e.fcb = dosnames::toFcb(e.name);
    } else {
      for (size_t k = i; k < j; ++k) {
        Entry& twin = all[keys[k].index];
        out.hidden[twin.name].push_back({std::move(twin.host), kCaseTwin});
      }
    }
    i = j;
  }
  out.index();
  return true;
}

namespace {
uint32_t nameHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a: names are short
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}
}  // namespace

void Listing::index() {
  // A power of two lets a mask replace the remainder. With at least twice as many slots as names,
  // each probe meets a free slot: 8 names take 16 slots, 9 take 32.
  size_t size = 16;
  while (size < visible.size() * 2) size *= 2;
  slots.assign(size, 0);
  for (size_t i = 0; i < visible.size(); ++i) {
    size_t at = nameHash(visible[i].name) & (size - 1);
    while (slots[at]) at = (at + 1) & (size - 1);
    slots[at] = uint32_t(i + 1);
  }
}

// Follows the probe order of index and stops at the first free slot. The match is exact, so name
// must be in upper case, and a changed visible needs index again.
size_t Listing::find(std::string_view name) const {
  if (slots.empty()) return npos;
  size_t mask = slots.size() - 1;
  for (size_t at = nameHash(name) & mask; slots[at]; at = (at + 1) & mask)
    if (visible[slots[at] - 1].name == name) return slots[at] - 1;
  return npos;
}

}  // namespace pc::fshost
