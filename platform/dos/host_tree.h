// The directories of the mapped drives that DOS has walked, each held open with its listing,
// kept while the host tells of no change in it.
//
// Every directory is reached from its drive's root one name at a time (fs_host's openIn), so a
// directory held lies inside the drive whatever the host swaps meanwhile. A symbolic link is
// followed by the same steps, from the root: an absolute target counts only when it names a
// place below the drive's root, and ".." never climbs above the root. A held directory keeps
// its listing while it is watched (change notices, see host_notices.h) and nothing came for
// it; without notices, while its modification time is unchanged and lay well in the past when
// it was read (host clocks are coarse).
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/fs_host.h"
#include "platform/dos/host_notices.h"
#include "platform/dos/parallel_fetch.h"
#include "platform/dos/unique_fd.h"

namespace pc::fshost {

struct InfoBatch;  // what the fetch threads are learning of a listing's files

struct HostDir {
  UniqueFd fd;
  std::string rel;                         // where it lies below the drive's root, by host names, links followed
  int watch = -1;                          // -1: not watched
  std::shared_ptr<const Listing> listing;  // null until read, and after a change
  std::vector<std::shared_ptr<HostDir>> children;  // per entry of listing, once opened
  std::vector<std::optional<Info>> known;          // per entry of listing: what is known of its file
  timespec mtime{};                                // unwatched: its time when listed
  bool settled = false;                            // unwatched: that time lay well in the past
  uint64_t checkedInCall = 0;
  bool attached = false;  // kept by the tree (a root, or a child held by a listing): watched
  bool root = false;
  bool prefetched = false;              // what is known of its files fetched for the whole listing
  std::shared_ptr<InfoBatch> fetching;  // that fetch, while its results are not all in `known`
  ParallelFetch::Ticket fetchJob;       // its job on the threads
  bool listedBefore = false;            // its descriptor was read before: read it again from the start
  int fetched = 0;                      // entries whose information was fetched one by one
};

// Where a name leads once its symbolic links are followed.
struct Target {
  Kind kind = Kind::Missing;  // File, Directory or Special; Missing when it leads nowhere
  bool outside = false;       // a link led outside the drive (kind is then Missing)
  int dir = -1;               // the directory that holds it: borrowed, or `heldDir`
  std::string name;           // its name there; empty for a drive's root
  std::string rel;            // where it lies below the drive's root
  UniqueFd heldDir;
  UniqueFd self;  // a directory: it, open
};

class HostTree {
 public:
  explicit HostTree(const Capabilities& caps = Capabilities::host());
  ~HostTree();
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  // Maps a drive ('A'..'Z') to the directory `canonical` (its real path); `configured` is the
  // path as given, which an absolute link may use too. False when it cannot be opened.
  bool addDrive(char letter, const std::filesystem::path& canonical, const std::filesystem::path& configured);
  const std::shared_ptr<HostDir>& root(char letter) const;  // null when not mapped
  const std::string& rootPath(char letter) const;

  // At the start of a DOS call: takes the host's change notices (without them, marks the call
  // so that each directory's time is checked once in it).
  void refresh(uint64_t call) {
    call_ = call;
    if (held_ > kMaxHeld || notices_.pending()) takeNotices();
  }
  const Capabilities& caps() const { return caps_; }

  // The listing of `d`, read again when it may have changed.
  std::shared_ptr<const Listing> listing(HostDir& d);
  // The directory that entry `index` of `l` (a listing of `d`) leads to, links followed; null
  // when it is no directory, leads outside or cannot be opened.
  std::shared_ptr<HostDir> child(char drive, HostDir& d, const Listing& l, size_t index);
  // Where entry `index` of `l` leads.
  Target target(char drive, HostDir& d, const Listing& l, size_t index);
  // The size, time and attributes of what entry `index` leads to.
  Info info(char drive, HostDir& d, const Listing& l, size_t index);
  // Fetches what is known of the files of `l` (a listing of `d`) that is not known yet, side by
  // side: before a search walks a directory, and once a program asks for many of its files
  // one by one. Only for a watched directory, where what is fetched stays true. The threads
  // fetch while DOS goes on; info() takes an entry as soon as it is in.
  void prefetch(HostDir& d, const Listing& l);

  // A program that goes into a directory of a watched one gets a few directories on each side
  // of it opened, watched, listed and their files' figures fetched ahead, by the threads while
  // it goes on (child() does this); what came for one is taken as the program reaches it,
  // unless a notice came for it or its parent meanwhile.
  //
  // The file of entry `index` of `l` (a listing of `d`) opened for reading (O_RDONLY |
  // O_NONBLOCK, no link followed), and its first kReadAheadBytes when they were read with it
  // while DOS's files stood at `generation`. A program that opens the files of a watched
  // directory one after another in the order of its listing gets the next ones opened ahead,
  // side by side; they are let go when the directory changes.
  struct Opened {
    UniqueFd fd;
    std::unique_ptr<uint8_t[]> start;  // null when not read ahead
    uint32_t startSize = 0;
  };
  static constexpr uint32_t kReadAheadBytes = 8192;
  Opened openForReading(HostDir& d, const Listing& l, size_t index, uint64_t generation);
  // A descriptor of a file DOS opened for reading only and has closed: closed on a fetch
  // thread with others (nothing a program sees depends on when).
  void retire(UniqueFd fd);
  // A program ended: the files opened ahead and those retired are closed now, and the
  // directories listed ahead let go.
  void settle();

  // DOS changed `d`: it is read again when next wanted.
  void changed(HostDir& d);
  // Drops every listing and every directory held below the roots.
  void clear();

  size_t held() const { return held_; }          // directories held below the roots
  uint64_t changes() const { return changes_; }  // raised whenever the host's notices came

 private:
  struct Drive {
    std::shared_ptr<HostDir> root;
    std::string canonical, configured;
  };
  static constexpr size_t kMaxHeld = 256;  // directories held open below the roots
  void takeNotices();
  Target follow(const Drive& drive, const std::string& rel);
  std::shared_ptr<HostDir> adopt(UniqueFd fd, std::string rel);
  void stale(HostDir& d);
  void drop(HostDir& d);
  bool fresh(HostDir& d);

  // Files of a directory being opened ahead by the fetch threads, with a descriptor of its own
  // of the directory, so that the batch may outlive what DOS keeps of it.
  struct AheadBatch {
    UniqueFd dir;
    std::shared_ptr<const Listing> listing;
    size_t first = 0;                // entry of files[0]
    uint64_t generation = 0;         // of DOS's files when it was begun
    std::vector<size_t> todo;        // the entries to open
    std::vector<Opened> files;       // by entry from `first`; no fd: not opened ahead
    std::vector<UniqueFd> retiring;  // descriptors DOS is done with, closed with the batch
    // By entry from `first`: taken (atomically) by the thread that opens it, which may be DOS's
    // own when it gets there first; ready once opened.
    enum State : uint8_t { kFree, kTaken, kReady };
    std::unique_ptr<std::atomic<uint8_t>[]> state;
    // Opens entry `at` from `first` unless another thread took it; false when one did.
    bool open(size_t at, const Capabilities& caps);
  };
  // The files of one directory opened ahead of a program reading them in order.
  struct AheadRun {
    const HostDir* dir = nullptr;
    std::shared_ptr<const Listing> listing;            // the listing of `dir` they come from, kept
    std::vector<std::shared_ptr<AheadBatch>> batches;  // the last two; the newer may be at work
    size_t lastOpened = SIZE_MAX;                      // the entry the program opened last in `dir`
    int inOrder = 0;                                   // opens in a row that went forward
  };
  void openAhead(AheadRun& a, HostDir& d, const Listing& l, size_t from, uint64_t generation);
  void waitForThreads();

  // A directory listed ahead: taken (atomically) by a thread that lists it, or by DOS that
  // lets it go; listed once the thread is through, the figures of its files then fetched by a
  // job of their own, which DOS helps with when it gets there first.
  struct ListedAhead {
    enum State { kFree, kTaken, kListed };
    size_t index = 0;  // its entry in the parent's listing
    std::atomic<int> state{kFree};
    UniqueFd fd;
    int watch = -1;
    std::shared_ptr<Listing> listing;  // null when it could not be watched or read
    std::vector<std::optional<Info>> known;
    ParallelFetch::Ticket figures;  // the job fetching `known`
    bool claimed = false;           // DOS's: taken or let go
  };
  // Directories of one parent listed ahead, with a descriptor of its own of the parent.
  struct AheadListing {
    const HostDir* parent = nullptr;
    std::shared_ptr<const Listing> listing;  // the parent's, kept
    UniqueFd dir;
    std::vector<std::shared_ptr<ListedAhead>> dirs;
  };
  void listAhead(HostDir& d, const Listing& l, size_t after);
  static void listOne(const std::shared_ptr<AheadListing>& job, size_t k, const Capabilities& caps,
                      ChangeNotices& notices, ParallelFetch& fetch);
  // Takes `a` from the threads: false when none had begun it (none will now), else once they
  // are through with it.
  bool claim(ListedAhead& a);
  // What was listed ahead for entry `index` of `l`, once done; null when nothing was.
  std::shared_ptr<ListedAhead> takeListedAhead(const HostDir& d, const Listing& l, size_t index);
  void letGo(ListedAhead& a);
  void letGoListedAhead(const HostDir* parent);  // null: all

  const Capabilities& caps_;
  ChangeNotices notices_;
  ParallelFetch fetch_;
  LocalTimes times_;             // for the calling thread's own conversions
  std::vector<AheadRun> ahead_;  // a few directories, the one opened in last at the back
  std::vector<UniqueFd> retired_;
  ParallelFetch::Ticket closes_;  // the last batch of them handed to the threads
  std::vector<std::shared_ptr<AheadListing>> listedAhead_;
  std::unordered_set<int> noticedAhead_;  // watches notices came for while directories were listed ahead
  std::array<Drive, 26> drives_;
  std::shared_ptr<HostDir> none_;
  std::unordered_map<int, std::vector<HostDir*>> watched_;  // watch -> directories
  size_t held_ = 0;
  uint64_t call_ = 0;
  uint64_t changes_ = 0;
  bool closing_ = false;
};

}  // namespace pc::fshost
