#include "platform/dos/fs_host.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "platform/dos/names.h"

namespace pc::fshost {

namespace {
constexpr const char* kXattr = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = dosattr::kReadOnly | dosattr::kHidden | dosattr::kSystem | dosattr::kArchive;

std::optional<uint8_t> readXattr(const std::filesystem::path& p) {
  char buf[32];
  ssize_t n = ::getxattr(p.c_str(), kXattr, buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  buf[n] = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(buf, &end, 0);  // "0x22" or a decimal number
  if (end == buf) return std::nullopt;
  return uint8_t(v & kStoredBits);
}
}  // namespace

std::shared_ptr<Listing> readListing(const std::filesystem::path& dir) {
  auto listing = std::make_shared<Listing>();
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return listing;
  std::map<std::string, int> seen;  // upper-case 8.3 name -> count
  std::vector<Entry> all;
  while (dirent* e = ::readdir(d.get())) {
    std::string host = e->d_name;
    if (host == "." || host == "..") continue;
    listing->upperNames.insert(dosnames::upper(host));
    auto n = dosnames::to83(host);
    if (!n) continue;
    bool link = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
    if (++seen[*n] == 1) all.push_back({*n, host, link, e->d_type == DT_DIR});
  }
  d.reset();
  for (auto& e : all)
    if (seen[e.name] == 1) listing->visible.push_back(std::move(e));
  std::sort(listing->visible.begin(), listing->visible.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (size_t i = 0; i < listing->visible.size(); ++i) listing->byName.emplace(listing->visible[i].name, i);
  listing->known.resize(listing->visible.size());
  return listing;
}

Info entryInfo(const Listing& listing, size_t index, const std::filesystem::path& dir) {
  const Entry& e = listing.visible[index];
  // A directory's own time changes with its contents, which the parent's notices do not tell.
  bool keep = listing.watched && !e.mayBeLink && !e.isDirectory;
  if (keep && listing.known[index]) return *listing.known[index];
  Info info = stat(dir / e.host);
  if (keep) listing.known[index] = info;
  return info;
}

namespace {
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

DirectoryCache::DirectoryCache() : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

void DirectoryCache::clear() {
  for (auto& [watch, dir] : watched_) ::inotify_rm_watch(notify_.get(), watch);
  watched_.clear();
  slots_.clear();
}

void DirectoryCache::forgetWatch(int watch) {
  auto [first, last] = watched_.equal_range(watch);
  if (first == last) return;
  for (auto it = first; it != last; ++it) slots_.erase(it->second);
  watched_.erase(first, last);
  ::inotify_rm_watch(notify_.get(), watch);
}

void DirectoryCache::drain() {
  alignas(inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = ::read(notify_.get(), buf, sizeof buf);
    if (n <= 0) return;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->mask & IN_Q_OVERFLOW) {
        clear();  // notices were lost: nothing kept can be trusted
      } else {
        forgetWatch(e->wd);
      }
      p += sizeof(inotify_event) + e->len;
    }
  }
}

std::shared_ptr<const Listing> DirectoryCache::get(const std::filesystem::path& dir, uint64_t call) {
  constexpr int64_t kSettledNs = 200'000'000;  // far beyond the host's file clock granularity
  constexpr size_t kMaxSlots = 4096;
  const std::string key = dir.string();
  if (call) {
    auto it = slots_.find(key);
    if (it != slots_.end() && it->second.checkedInCall == call) return it->second.listing;
  }
  if (notify_.valid() && (call == 0 || drainedInCall_ != call)) {
    drain();
    drainedInCall_ = call;
  }
  auto it = slots_.find(key);
  if (it != slots_.end() && it->second.watch >= 0) {
    it->second.checkedInCall = call;
    return it->second.listing;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    slots_.erase(key);
    return std::make_shared<Listing>();
  }
  if (it != slots_.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
      it->second.mtime.tv_sec == st.st_mtim.tv_sec && it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    it->second.checkedInCall = call;
    return it->second.listing;
  }
  if (slots_.size() >= kMaxSlots) clear();
  // Watched from before it is read, so that no change slips in between.
  int watch = notify_.valid() ? ::inotify_add_watch(notify_.get(), dir.c_str(), kWatchMask) : -1;
  auto listing = readListing(dir);
  if (watch >= 0) {
    listing->watched = true;
    slots_[key] = Slot{st.st_dev, st.st_ino, st.st_mtim, listing, call, watch};
    watched_.emplace(watch, key);
    return listing;
  }
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  int64_t age = (int64_t(now.tv_sec) - st.st_mtim.tv_sec) * 1'000'000'000 + (now.tv_nsec - st.st_mtim.tv_nsec);
  if (age > kSettledNs) {
    slots_[key] = Slot{st.st_dev, st.st_ino, st.st_mtim, listing, call};
  } else {
    slots_.erase(key);
  }
  return listing;
}

std::vector<Entry> listVisible(const std::filesystem::path& dir) { return readListing(dir)->visible; }

std::optional<std::string> findVisible(const std::filesystem::path& dir, const std::string& name83) {
  auto listing = readListing(dir);
  auto it = listing->byName.find(name83);
  if (it == listing->byName.end()) return std::nullopt;
  return listing->visible[it->second].host;
}

bool staysInside(const std::filesystem::path& p, const std::filesystem::path& root) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return false;
  std::string real = buf, r = root.string();
  if (real == r) return true;
  if (!r.empty() && r.back() != '/') r += '/';
  return real.compare(0, r.size(), r) == 0;
}

void toDosTime(int64_t unixSeconds, uint16_t& time, uint16_t& date) {
  time_t t = time_t(unixSeconds);
  tm lt{};
  if (!::localtime_r(&t, &lt) || lt.tm_year < 80) {
    time = 0;
    date = (0 << 9) | (1 << 5) | 1;  // 1 January 1980
    return;
  }
  int year = std::min(lt.tm_year - 80, 127);
  time = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  date = uint16_t((year << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
}

int64_t fromDosTime(uint16_t time, uint16_t date) {
  tm lt{};
  lt.tm_year = (date >> 9) + 80;
  lt.tm_mon = std::max(((date >> 5) & 15) - 1, 0);
  lt.tm_mday = std::max(date & 31, 1);
  lt.tm_hour = time >> 11;
  lt.tm_min = (time >> 5) & 63;
  lt.tm_sec = (time & 31) * 2;
  lt.tm_isdst = -1;
  return int64_t(::mktime(&lt));
}

Info stat(const std::filesystem::path& p) {
  Info info;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return info;
  info.exists = true;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.size = info.isDirectory ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFFu));
  toDosTime(st.st_mtime, info.time, info.date);
  uint8_t a = readXattr(p).value_or(info.isDirectory ? 0 : dosattr::kArchive);
  if (info.isDirectory) a = uint8_t((a & ~dosattr::kArchive) | dosattr::kDirectory);
  if (!(st.st_mode & S_IWUSR) && !info.isDirectory) a |= dosattr::kReadOnly;
  info.attributes = a;
  return info;
}

bool setAttributes(const std::filesystem::path& p, uint8_t attributes) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return false;
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", unsigned(attributes & kStoredBits));
  if (::setxattr(p.c_str(), kXattr, text, std::char_traits<char>::length(text), 0) != 0 && errno != ENOTSUP &&
      errno != EPERM)
    return false;
  if (S_ISDIR(st.st_mode)) return true;
  mode_t mode = st.st_mode & 07777;
  mode_t want = (attributes & dosattr::kReadOnly) ? mode_t(mode & ~0222) : mode_t(mode | S_IWUSR);
  return want == mode || ::chmod(p.c_str(), want) == 0;
}

bool supportsUserXattr(const std::filesystem::path& dir) {
  std::filesystem::path probe = dir / ".xattr-probe";
  FILE* f = std::fopen(probe.c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  bool ok = ::setxattr(probe.c_str(), kXattr, "0x20", 4, 0) == 0;
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace pc::fshost
