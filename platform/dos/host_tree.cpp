#include "platform/dos/host_tree.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <thread>

namespace pc::fshost {

namespace {
constexpr int kMaxLinks = 40;                // links followed for one name, as the host's own limit
constexpr int64_t kSettledNs = 200'000'000;  // far beyond the host's file clock granularity
constexpr int kFetchedBeforePrefetch = 8;    // entries asked for one by one before the rest
constexpr int kInOrderBeforeAhead = 2;       // forward opens in a row before files are opened ahead
constexpr size_t kAheadGap = 8;              // entries an open may skip and still count as in order
constexpr size_t kAheadFiles = 32;           // files opened ahead at a time in a directory
constexpr size_t kAheadDirs = 4;             // directories with files opened ahead (two batches each)
constexpr size_t kListAheadDirs = 6;         // directories beside the one a program went into, on each side
constexpr size_t kMaxListedAhead = 12;       // directories listed ahead, in all
constexpr size_t kMaxAheadFigures = 1024;    // entries of a directory listed ahead whose figures are fetched too

std::deque<std::string> split(const std::string& path) {
  std::deque<std::string> out;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) out.emplace_back(path, i, j - i);
    i = j + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : "/") + n;
  return out;
}

std::string normalAbsolute(const std::filesystem::path& p) {
  std::string s = std::filesystem::absolute(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The part of an absolute link target below `prefix`, if it lies there.
std::optional<std::string> below(const std::string& target, const std::string& prefix) {
  if (prefix.empty() || target.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (target.size() == prefix.size()) return std::string();
  if (target[prefix.size()] != '/' && prefix != "/") return std::nullopt;
  return target.substr(prefix.size());
}
}  // namespace

HostTree::HostTree(const Capabilities& caps) : caps_(caps), notices_(caps) {}

HostTree::~HostTree() {
  closing_ = true;            // the notice descriptor goes with its watches
  letGoListedAhead(nullptr);  // what the threads have not begun is not begun
  waitForThreads();
  for (Drive& d : drives_)
    if (d.root) drop(*d.root);
}

bool HostTree::addDrive(char letter, const std::filesystem::path& canonical, const std::filesystem::path& configured) {
  if (letter < 'A' || letter > 'Z') return false;
  UniqueFd fd(::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return false;
  Drive& d = drives_[size_t(letter - 'A')];
  if (d.root) drop(*d.root);
  d.root = std::make_shared<HostDir>();
  d.root->fd = std::move(fd);
  d.root->attached = d.root->root = true;
  d.canonical = normalAbsolute(canonical);
  d.configured = normalAbsolute(configured);
  return true;
}

const std::shared_ptr<HostDir>& HostTree::root(char letter) const {
  if (letter < 'A' || letter > 'Z') return none_;
  return drives_[size_t(letter - 'A')].root;
}

const std::string& HostTree::rootPath(char letter) const { return drives_[size_t(letter - 'A')].canonical; }

void HostTree::takeNotices() {
  if (held_ > kMaxHeld) clear();
  if (!notices_.pending()) return;
  std::vector<ChangeNotices::Notice> notices = notices_.take();
  if (notices.empty()) return;
  ++changes_;
  std::vector<int> changed;
  for (auto [watch, mask] : notices) {
    if (!listedAhead_.empty()) noticedAhead_.insert(watch);  // perhaps one a thread just added
    if (watch >= 0 && !watched_.count(watch)) continue;      // a watch dropped since (IN_IGNORED)
    // Lost notices, or a directory held that moved or went: where it is now is not known,
    // perhaps outside its drive. Nothing held is kept.
    if (watch < 0 || (mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT))) {
      clear();
      return;
    }
    changed.push_back(watch);
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (int watch : changed) {
    // stale() drops directories below, which may be watched under the same number.
    for (;;) {
      auto it = watched_.find(watch);
      if (it == watched_.end()) break;
      auto fresh = std::find_if(it->second.begin(), it->second.end(), [](HostDir* d) { return d->listing; });
      if (fresh == it->second.end()) break;
      stale(**fresh);
    }
  }
}

void HostTree::stale(HostDir& d) {
  std::erase_if(ahead_, [&](const AheadRun& a) { return a.dir == &d; });
  letGoListedAhead(&d);
  for (auto& c : d.children)
    if (c) drop(*c);
  d.children.clear();
  d.known.clear();
  d.listing.reset();
  d.prefetched = false;
  d.fetching.reset();
  d.fetchJob.reset();
  d.fetched = 0;
}

void HostTree::drop(HostDir& d) {
  stale(d);
  if (d.watch >= 0) {
    auto it = watched_.find(d.watch);
    if (it != watched_.end()) {
      std::erase(it->second, &d);
      if (it->second.empty()) {
        if (!closing_) notices_.unwatch(d.watch);
        watched_.erase(it);
      }
    }
    d.watch = -1;
  }
  if (d.attached && !d.root) --held_;
  d.attached = false;
}

void HostTree::changed(HostDir& d) { stale(d); }

void HostTree::clear() {
  for (Drive& d : drives_)
    if (d.root) stale(*d.root);
  letGoListedAhead(nullptr);
}

bool HostTree::fresh(HostDir& d) {
  if (!d.listing) return false;
  if (d.watch >= 0) return true;
  if (d.checkedInCall == call_ && call_ != 0) return true;
  struct stat st;
  if (!d.settled || ::fstat(d.fd.get(), &st) != 0 || st.st_mtim.tv_sec != d.mtime.tv_sec ||
      st.st_mtim.tv_nsec != d.mtime.tv_nsec)
    return false;
  d.checkedInCall = call_;
  return true;
}

std::shared_ptr<const Listing> HostTree::listing(HostDir& d) {
  if (fresh(d)) return d.listing;
  stale(d);
  // Watched from before it is read, so that no change slips in between. A directory the tree
  // does not keep is read afresh each time.
  if (d.attached && d.watch < 0 && notices_.available()) {
    d.watch = notices_.watch(d.fd.get());
    if (d.watch >= 0) watched_[d.watch].push_back(&d);
  }
  struct stat st;
  if (d.watch < 0 && ::fstat(d.fd.get(), &st) == 0) {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t age = (int64_t(now.tv_sec) - st.st_mtim.tv_sec) * 1'000'000'000 + (now.tv_nsec - st.st_mtim.tv_nsec);
    d.mtime = st.st_mtim;
    d.settled = age > kSettledNs;
  }
  auto l = std::make_shared<Listing>();
  readListing(d.fd.get(), *l, d.listedBefore);  // an unreadable directory shows empty
  d.listedBefore = true;
  d.listing = l;
  d.children.assign(l->visible.size(), nullptr);
  d.known.assign(l->visible.size(), std::nullopt);
  d.checkedInCall = call_;
  return d.listing;
}

std::shared_ptr<HostDir> HostTree::adopt(UniqueFd fd, std::string rel) {
  auto d = std::make_shared<HostDir>();
  d->fd = std::move(fd);
  d->rel = std::move(rel);
  return d;
}

std::shared_ptr<HostDir> HostTree::child(char drive, HostDir& d, const Listing& l, size_t index) {
  bool current = d.listing.get() == &l;
  if (current && d.children[index]) return d.children[index];
  const Entry& e = l.visible[index];
  std::string rel = d.rel.empty() ? e.host : d.rel + "/" + e.host;
  std::shared_ptr<HostDir> c;
  std::shared_ptr<ListedAhead> ahead = current ? takeListedAhead(d, l, index) : nullptr;
  if (ahead && ahead->fd.valid()) {
    c = adopt(std::move(ahead->fd), std::move(rel));
    c->listedBefore = true;
    int watch = std::exchange(ahead->watch, -1);
    // Its listing holds if no notice came for the watch since a thread added it, and no other
    // directory held had it (whose notices would not have told). A watch a notice came for may
    // be gone (IN_IGNORED): DOS watches it anew then.
    bool noticed = noticedAhead_.count(watch), shared = watched_.count(watch);
    if (watch >= 0 && noticed && !shared) {
      notices_.unwatch(watch);
    } else if (watch >= 0) {
      c->watch = watch;
      watched_[watch].push_back(c.get());
      if (!noticed && !shared && ahead->listing) {
        c->listing = std::move(ahead->listing);
        c->children.assign(c->listing->visible.size(), nullptr);
        c->known = std::move(ahead->known);
        c->prefetched = c->known.size() == c->listing->visible.size();
        if (!c->prefetched) c->known.assign(c->listing->visible.size(), std::nullopt);
        c->checkedInCall = call_;
      }
    }
  } else if (e.kind == Kind::Directory || e.kind == Kind::Unknown) {
    UniqueFd fd(openIn(d.fd.get(), e.host, O_RDONLY | O_DIRECTORY, 0, caps_));
    if (fd.valid()) {
      c = adopt(std::move(fd), std::move(rel));
    } else if (errno != ELOOP) {
      return nullptr;
    }
  } else if (e.kind != Kind::Link) {
    return nullptr;
  }
  if (!c) {  // a link, or a directory that became one since it was listed
    Target t = follow(drives_[size_t(drive - 'A')], rel);
    if (t.kind != Kind::Directory || !t.self.valid()) return nullptr;
    c = adopt(std::move(t.self), std::move(t.rel));
  }
  if (c && current) {
    c->attached = true;
    ++held_;
    d.children[index] = c;
    if (e.kind == Kind::Directory) listAhead(d, l, index);
  }
  return c;
}

void HostTree::listAhead(HostDir& d, const Listing& l, size_t after) {
  if (!fetch_.parallel() || d.watch < 0 || d.listing.get() != &l || !notices_.available()) return;
  size_t out = 0;
  for (const auto& job : listedAhead_)
    for (const auto& a : job->dirs) out += !a->claimed;
  if (out >= kMaxListedAhead || held_ + kMaxListedAhead > kMaxHeld) return;
  auto listed = [&](size_t j) {
    for (const auto& job : listedAhead_)
      if (job->parent == &d && job->listing.get() == &l)
        for (const auto& a : job->dirs)
          if (a->index == j) return true;
    return false;
  };
  auto job = std::make_shared<AheadListing>();
  // The next few directories, then the nearest before it (found already on a walk in order).
  auto consider = [&](size_t j, size_t& seen) {
    if (l.visible[j].kind != Kind::Directory) return;
    ++seen;
    if (d.children[j] || listed(j) || out == kMaxListedAhead) return;
    job->dirs.push_back(std::make_shared<ListedAhead>());
    job->dirs.back()->index = j;
    ++out;
  };
  size_t seen = 0;
  for (size_t j = after + 1; j < l.visible.size() && seen < kListAheadDirs; ++j) consider(j, seen);
  seen = 0;
  for (size_t j = after; j-- > 0 && seen < kListAheadDirs;) consider(j, seen);
  if (job->dirs.empty()) return;
  job->dir.reset(::fcntl(d.fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!job->dir.valid()) return;
  job->parent = &d;
  job->listing = d.listing;
  listedAhead_.push_back(job);
  const Capabilities& caps = caps_;
  ChangeNotices& notices = notices_;
  ParallelFetch& fetch = fetch_;
  fetch_.start(
      job->dirs.size(),
      [job, &caps, &notices, &fetch](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) listOne(job, k, caps, notices, fetch);
      },
      1, ParallelFetch::When::Ahead);
}

// On a fetch thread: opened from the parent, watched before it is read, as DOS itself does.
void HostTree::listOne(const std::shared_ptr<AheadListing>& job, size_t k, const Capabilities& caps,
                       ChangeNotices& notices, ParallelFetch& fetch) {
  ListedAhead& a = *job->dirs[k];
  int free = ListedAhead::kFree;
  if (!a.state.compare_exchange_strong(free, ListedAhead::kTaken, std::memory_order_acq_rel)) return;
  a.fd.reset(openIn(job->dir.get(), job->listing->visible[a.index].host, O_RDONLY | O_DIRECTORY, 0, caps));
  if (a.fd.valid()) a.watch = notices.watch(a.fd.get());
  if (a.watch >= 0) {
    a.listing = std::make_shared<Listing>();
    readListing(a.fd.get(), *a.listing, false);
    if (size_t n = a.listing->visible.size(); n <= kMaxAheadFigures) {
      a.known.assign(n, std::nullopt);
      a.figures = fetch.start(
          n,
          [job, k, &caps](size_t begin, size_t end) {
            ListedAhead& a = *job->dirs[k];
            LocalTimes times;  // of this thread
            for (size_t i = begin; i < end; ++i)
              if (a.listing->visible[i].kind == Kind::File)
                a.known[i] = infoAt(a.fd.get(), a.listing->visible[i].host, caps, &times);
          },
          4, ParallelFetch::When::Soon);
    }
  }
  a.state.store(ListedAhead::kListed, std::memory_order_release);
}

bool HostTree::claim(ListedAhead& a) {
  a.claimed = true;
  int free = ListedAhead::kFree;
  if (a.state.compare_exchange_strong(free, ListedAhead::kListed, std::memory_order_acq_rel)) return false;
  while (a.state.load(std::memory_order_acquire) == ListedAhead::kTaken) std::this_thread::yield();
  fetch_.wait(a.figures);
  return true;
}

void HostTree::letGo(ListedAhead& a) {
  claim(a);
  if (a.watch >= 0 && !watched_.count(a.watch) && !closing_) notices_.unwatch(a.watch);
  a.watch = -1;
  a.fd.reset();
  a.listing.reset();
}

void HostTree::letGoListedAhead(const HostDir* parent) {
  std::erase_if(listedAhead_, [&](const std::shared_ptr<AheadListing>& job) {
    if (parent && job->parent != parent) return false;
    for (const auto& a : job->dirs)
      if (!a->claimed) letGo(*a);
    return true;
  });
  if (listedAhead_.empty()) noticedAhead_.clear();
}

std::shared_ptr<HostTree::ListedAhead> HostTree::takeListedAhead(const HostDir& d, const Listing& l, size_t index) {
  for (auto job = listedAhead_.begin(); job != listedAhead_.end(); ++job) {
    if ((*job)->parent != &d || (*job)->listing.get() != &l) continue;
    for (const auto& a : (*job)->dirs) {
      if (a->index != index || a->claimed) continue;
      std::shared_ptr<ListedAhead> out = claim(*a) ? a : nullptr;  // not begun: DOS goes there itself
      if (std::all_of((*job)->dirs.begin(), (*job)->dirs.end(), [](const auto& x) { return x->claimed; }))
        listedAhead_.erase(job);
      if (listedAhead_.empty()) noticedAhead_.clear();
      return out;
    }
  }
  return nullptr;
}

Target HostTree::target(char drive, HostDir& d, const Listing& l, size_t index) {
  const Entry& e = l.visible[index];
  Kind kind = e.kind;
  if (kind == Kind::Unknown) {
    struct stat st;
    kind = ::fstatat(d.fd.get(), e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? kindOf(st.st_mode) : Kind::Missing;
  }
  if (kind == Kind::Link) return follow(drives_[size_t(drive - 'A')], d.rel.empty() ? e.host : d.rel + "/" + e.host);
  Target t;
  t.kind = kind;
  t.dir = d.fd.get();
  t.name = e.host;
  t.rel = d.rel.empty() ? e.host : d.rel + "/" + e.host;
  return t;
}

// The sizes, times and attributes of some files of a listing, fetched by the threads through a
// descriptor of its own of the directory, so that it may outlive what DOS keeps of it.
struct InfoBatch {
  UniqueFd dir;
  std::shared_ptr<const Listing> listing;
  std::vector<size_t> todo;                    // entries
  std::vector<Info> infos;                     // by todo's index
  std::unique_ptr<std::atomic<bool>[]> ready;  // by todo's index: infos[k] is in
  std::vector<int32_t> slot;                   // by entry: its index in todo, or -1
};

void HostTree::prefetch(HostDir& d, const Listing& l) {
  if (d.listing.get() != &l || d.watch < 0 || d.prefetched) return;
  d.prefetched = true;
  std::vector<size_t> todo;
  for (size_t i = 0; i < l.visible.size(); ++i)
    if (l.visible[i].kind == Kind::File && !d.known[i]) todo.push_back(i);
  if (todo.empty()) return;
  UniqueFd own;
  if (fetch_.parallel()) own.reset(::fcntl(d.fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!own.valid()) {  // one thread only: all of it now
    for (size_t i : todo) d.known[i] = infoAt(d.fd.get(), l.visible[i].host, caps_, &times_);
    return;
  }
  auto b = std::make_shared<InfoBatch>();
  b->dir = std::move(own);
  b->listing = d.listing;
  b->infos.resize(todo.size());
  b->ready = std::make_unique<std::atomic<bool>[]>(todo.size());
  b->slot.assign(l.visible.size(), -1);
  for (size_t k = 0; k < todo.size(); ++k) b->slot[todo[k]] = int32_t(k);
  b->todo = std::move(todo);
  const Capabilities& caps = caps_;
  d.fetchJob = fetch_.start(
      b->todo.size(),
      [b, &caps](size_t begin, size_t end) {
        LocalTimes times;  // of this thread
        for (size_t k = begin; k < end; ++k) {
          b->infos[k] = infoAt(b->dir.get(), b->listing->visible[b->todo[k]].host, caps, &times);
          b->ready[k].store(true, std::memory_order_release);
        }
      },
      2);  // a stat and an attribute read each: DOS waits for the first ones
  d.fetching = std::move(b);
}

Info HostTree::info(char drive, HostDir& d, const Listing& l, size_t index) {
  const Entry& e = l.visible[index];
  // Notices on the directory tell of changes to its files; a directory's own time changes
  // with its contents, and a link's target may lie anywhere.
  bool keep = d.listing.get() == &l && d.watch >= 0 && e.kind == Kind::File;
  if (keep && d.known[index]) return *d.known[index];
  if (keep && ++d.fetched == kFetchedBeforePrefetch) prefetch(d, l);
  if (keep && d.known[index]) return *d.known[index];
  if (keep && d.fetching && d.fetching->slot[index] >= 0) {
    const InfoBatch& b = *d.fetching;
    size_t k = size_t(b.slot[index]);
    while (!b.ready[k].load(std::memory_order_acquire))
      if (!fetch_.help(d.fetchJob)) std::this_thread::yield();  // a thread is at it
    d.known[index] = b.infos[k];
    if (ParallelFetch::done(d.fetchJob)) {  // all in: the batch goes, with its descriptor
      for (size_t j = 0; j < b.todo.size(); ++j) d.known[b.todo[j]] = b.infos[j];
      d.fetching.reset();
      d.fetchJob.reset();
    }
    return *d.known[index];
  }
  Info info;
  if (e.kind == Kind::File || e.kind == Kind::Directory) {
    info = infoAt(d.fd.get(), e.host, caps_, &times_);
  } else {
    Target t = target(drive, d, l, index);
    if (t.kind == Kind::Directory && t.name.empty()) {
      struct stat st;
      if (::fstat(t.self.get(), &st) == 0) info = infoFrom(st, std::nullopt);
    } else if (t.kind != Kind::Missing) {
      info = infoAt(t.dir, t.name, caps_);
    }
  }
  if (keep) d.known[index] = info;
  return info;
}

HostTree::Opened HostTree::openForReading(HostDir& d, const Listing& l, size_t index, uint64_t generation) {
  const Entry& e = l.visible[index];
  auto plain = [&] {
    UniqueFd fd(openIn(d.fd.get(), e.host, O_RDONLY | O_NONBLOCK, 0, caps_));
    if (!fd.valid() && errno == EMFILE &&
        (!ahead_.empty() || !retired_.empty() || !listedAhead_.empty())) {  // what is held goes first
      waitForThreads();
      ahead_.clear();
      retired_.clear();
      letGoListedAhead(nullptr);
      fd.reset(openIn(d.fd.get(), e.host, O_RDONLY | O_NONBLOCK, 0, caps_));
    }
    return Opened{std::move(fd), nullptr, 0};
  };
  // Only where notices tell of every change: what was opened ahead is let go with the listing.
  if (d.listing.get() != &l || d.watch < 0 || e.kind != Kind::File || !fetch_.parallel()) return plain();
  auto it = std::find_if(ahead_.begin(), ahead_.end(), [&](const AheadRun& a) { return a.dir == &d; });
  if (it != ahead_.end() && it->listing.get() != &l) ahead_.erase(it);  // stale() let it go already
  it = std::find_if(ahead_.begin(), ahead_.end(), [&](const AheadRun& a) { return a.dir == &d; });
  if (it == ahead_.end()) {
    if (ahead_.size() == kAheadDirs) ahead_.erase(ahead_.begin());
    ahead_.push_back(AheadRun{});
    ahead_.back().dir = &d;
    it = ahead_.end() - 1;
  } else if (it != ahead_.end() - 1) {
    std::rotate(it, it + 1, ahead_.end());
    it = ahead_.end() - 1;
  }
  AheadRun& a = *it;
  a.listing = d.listing;
  bool forward = a.lastOpened != SIZE_MAX && index > a.lastOpened && index - a.lastOpened <= kAheadGap;
  a.inOrder = forward ? a.inOrder + 1 : 0;
  a.lastOpened = index;
  auto take = [&](size_t i) {
    Opened out;
    for (auto& b : a.batches) {
      if (i < b->first || i - b->first >= b->files.size()) continue;
      size_t at = i - b->first;
      if (!b->open(at, caps_))  // a thread is at it
        while (b->state[at].load(std::memory_order_acquire) != AheadBatch::kReady) std::this_thread::yield();
      out = std::move(b->files[at]);
      if (b->generation != generation) out.start.reset();  // DOS changed files since: perhaps old
      break;
    }
    return out;
  };
  Opened out = take(index);
  size_t end = a.batches.empty() ? 0 : a.batches.back()->first + a.batches.back()->files.size();
  // Past the middle of the last batch the next one is begun, for the threads to open while
  // the program reads.
  if (a.inOrder >= kInOrderBeforeAhead && index + kAheadFiles / 2 >= end) {
    openAhead(a, d, l, std::max(out.fd.valid() ? index + 1 : index, end), generation);
    if (!out.fd.valid()) out = take(index);
  }
  return out.fd.valid() ? std::move(out) : plain();
}

void HostTree::waitForThreads() { fetch_.wait(); }

void HostTree::openAhead(AheadRun& a, HostDir& d, const Listing& l, size_t from, uint64_t generation) {
  auto b = std::make_shared<AheadBatch>();
  for (size_t i = from; i < l.visible.size() && b->todo.size() < kAheadFiles; ++i)
    if (l.visible[i].kind == Kind::File) b->todo.push_back(i);
  if (b->todo.empty()) return;
  b->dir.reset(::fcntl(d.fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!b->dir.valid()) return;
  b->listing = a.listing;
  b->first = from;
  b->generation = generation;
  b->files.resize(b->todo.back() - from + 1);
  b->state = std::make_unique<std::atomic<uint8_t>[]>(b->files.size());
  b->retiring = std::move(retired_);
  retired_.clear();
  // Each piece fills entries of its own; the batch is the job's own while it runs.
  const Capabilities& caps = caps_;
  fetch_.start(
      b->todo.size(),
      [b, &caps](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) b->open(b->todo[k] - b->first, caps);
        if (begin == 0) b->retiring.clear();
      },
      1);  // an open and a read each: worth handing out one by one
  // The batches before that the program is past go, with the files of them it did not open.
  if (a.batches.size() == 2) a.batches.erase(a.batches.begin());
  a.batches.push_back(std::move(b));
}

bool HostTree::AheadBatch::open(size_t at, const Capabilities& caps) {
  uint8_t free = kFree;
  if (!state[at].compare_exchange_strong(free, kTaken, std::memory_order_acq_rel)) return false;
  Opened& o = files[at];
  o.fd.reset(openIn(dir.get(), listing->visible[first + at].host, O_RDONLY | O_NONBLOCK, 0, caps));
  if (o.fd.valid()) {
    o.start.reset(new uint8_t[kReadAheadBytes]);
    ssize_t n = ::pread(o.fd.get(), o.start.get(), kReadAheadBytes, 0);
    if (n < 0)
      o.start.reset();
    else
      o.startSize = uint32_t(n);
  }
  state[at].store(kReady, std::memory_order_release);
  return true;
}

void HostTree::settle() {
  letGoListedAhead(nullptr);  // the next program may go elsewhere
  waitForThreads();
  ahead_.clear();
  retired_.clear();
}

void HostTree::retire(UniqueFd fd) {
  if (!fd.valid()) return;
  if (!fetch_.parallel()) return;  // closed here and now
  // The closes handed out before and still untaken (the threads are slow to come when the
  // host is busy) are done here, so that no more than one batch waits for them.
  fetch_.help(closes_);
  retired_.push_back(std::move(fd));
  if (retired_.size() < kAheadFiles) return;
  auto b = std::make_shared<AheadBatch>();
  b->retiring = std::move(retired_);
  retired_.clear();
  closes_ = fetch_.start(
      1, [b](size_t, size_t) { b->retiring.clear(); }, 1, ParallelFetch::When::First);
}

// Resolves `rel` (host names below the root, links anywhere in it) one name at a time from the
// drive's root, each directory opened from the one before it.
Target HostTree::follow(const Drive& drive, const std::string& rel) {
  Target out;
  std::deque<std::string> todo = split(rel);
  std::vector<UniqueFd> opened;  // the directories walked, below the root
  std::vector<std::string> names;
  auto current = [&] { return opened.empty() ? drive.root->fd.get() : opened.back().get(); };
  // The directory that holds the name found: the root, or the last one opened, kept by `out`.
  auto holdParent = [&] {
    if (opened.empty()) {
      out.dir = drive.root->fd.get();
      return;
    }
    out.heldDir = std::move(opened.back());
    out.dir = out.heldDir.get();
  };
  int links = 0;
  while (!todo.empty()) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c == ".") continue;
    if (c == "..") {
      if (names.empty()) {
        out.outside = true;
        return out;
      }
      names.pop_back();
      opened.pop_back();
      continue;
    }
    struct stat st;
    if (!isComponent(c) || ::fstatat(current(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return out;
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return out;
      char buf[PATH_MAX];
      ssize_t n = ::readlinkat(current(), c.c_str(), buf, sizeof buf);
      if (n <= 0 || size_t(n) >= sizeof buf) return out;
      std::string target(buf, size_t(n));
      if (target[0] == '/') {
        auto rest = below(target, drive.canonical);
        if (!rest) rest = below(target, drive.configured);
        if (!rest) {
          out.outside = true;
          return out;
        }
        opened.clear();
        names.clear();
        target = *rest;
      }
      std::deque<std::string> more = split(target);
      todo.insert(todo.begin(), more.begin(), more.end());
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (!todo.empty()) return out;  // a file in the middle of a path
      out.kind = kindOf(st.st_mode);
      out.name = c;
      names.push_back(c);
      out.rel = joined(names);
      holdParent();
      return out;
    }
    UniqueFd fd(openIn(current(), c, O_RDONLY | O_DIRECTORY, 0, caps_));
    if (!fd.valid()) {
      if (errno != ELOOP || ++links > kMaxLinks) return out;
      todo.push_front(std::move(c));  // it became a link since: look again
      continue;
    }
    opened.push_back(std::move(fd));
    names.push_back(std::move(c));
  }
  // The path ends at a directory.
  out.kind = Kind::Directory;
  out.rel = joined(names);
  if (opened.empty()) {
    out.self.reset(::fcntl(drive.root->fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!out.self.valid()) out.kind = Kind::Missing;
    return out;
  }
  out.self = std::move(opened.back());
  opened.pop_back();
  out.name = names.back();
  holdParent();
  return out;
}

}  // namespace pc::fshost
