// The file part's state and the helpers its INT 21h functions share. Internal to
// platform/dos/files*.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_interface.h"
#include "platform/dos/files.h"
#include "platform/dos/fs_host.h"
#include "platform/dos/host_tree.h"
#include "platform/dos/layout.h"
#include "platform/dos/unique_fd.h"

namespace pc {

inline constexpr size_t kSftEntries = 60;
inline constexpr uint16_t kSftEntrySize = 0x3B;
inline constexpr uint8_t kHandleFree = 0xFF;
inline constexpr uint8_t kOpenNoInherit = 0x80;
inline constexpr uint32_t kAheadWindow = fshost::HostTree::kReadAheadBytes;

struct OpenFile {
  int refs = 0;
  uint8_t mode = 0;  // access bits 0-2, sharing 4-6, no-inherit 7
  bool isDevice = false;
  // A file of a remote drive: its SFT entry in memory is the redirector's, which fills it at the
  // open and moves its position; DOS keeps the handle count, the mode and the position.
  bool remote = false;
  FarPtr device;      // its header
  uint16_t info = 0;  // IOCTL device information word
  UniqueFd fd;        // host file; none for devices and files of Z:
  uint32_t pos = 0;
  uint32_t size = 0;  // as DOS last learnt it: at open, and from its own writes
  uint8_t attributes = 0;
  std::array<char, 11> fcbName{};
  std::string dosPath;
  std::string programFile;  // content of a Z: file
  // Read-ahead of a file opened for reading only, as DOS's disk buffers keep one: small reads
  // (a line reader reads a piece and seeks back) are served from it while no file changed.
  std::unique_ptr<uint8_t[]> ahead;  // kAheadWindow bytes once used
  uint32_t aheadSize = 0;            // of them read
  uint32_t aheadPos = 0;
  uint64_t aheadGeneration = 0;
};

// A DOS path resolved: its canonical DOS form and, on a mapped drive, the host directory that
// holds its last part with that part's listing entry, which the operation then works on.
struct Place {
  char drive = 0;
  std::string dosPath;  // canonical upper-case "C:\DIR\FILE.EXT"
  bool onProgramDrive = false;
  bool exists = false;
  bool isDirectory = false;
  std::shared_ptr<fshost::HostDir> parent;         // holds the last part; null at a root and on Z:
  std::shared_ptr<const fshost::Listing> listing;  // parent's listing, as the lookup read it
  std::optional<size_t> index;                     // the last part's entry there
  std::string name;                                // the last part as DOS names it; "" at a root
  std::shared_ptr<fshost::HostDir> dir;            // a root: it (other directories: openDirectory)
  std::optional<fshost::Target> target;            // the last part is a link: where it leads

  const fshost::Entry* entry() const { return index ? &listing->visible[*index] : nullptr; }
};

struct DosFiles::State {
  State(Dos& d, Machine& mm, const DosConfig& c);

  Dos& dos;
  Machine& m;
  const DosConfig& config;
  std::map<char, std::filesystem::path> roots;  // drive letter -> canonical host directory
  std::array<std::string, 26> cwd;              // per drive, "" at the root, else "DIR\SUB"
  std::array<OpenFile, kSftEntries> sft;        // fixed: device code may call DOS re-entrantly
  int remoteFiles = 0;                          // entries of them that are remote
  dosdev::DeviceChain devices;
  std::string conInput;                 // the rest of the last line typed at CON
  int conPendingScan = -1;              // second byte of an extended key read through CON
  int conColumn = 0;                    // the console's column, as its output moved it
  uint32_t tempCounter = 0;             // names of 5Ah's temporary files
  std::vector<std::string> searchDirs;  // directories searched, by the number kept in the DTA
  struct Walk {                         // the directory of the latest search and its listing
    uint16_t directory = 0;
    char drive = 0;
    bool root = false;
    bool onProgramDrive = false;
    std::shared_ptr<fshost::HostDir> dir, parent;  // parent: null at a root
    std::shared_ptr<const fshost::Listing> listing;
    uint64_t generation = 0;
  };
  std::optional<Walk> walk;
  mutable fshost::HostTree tree;  // the host directories held, with their listings
  // Directories of absolute paths ("C:\\DIR" as a path gave it) resolved before: valid while
  // the tree holds them (and never keeping one open that it dropped).
  struct KnownDirectory {
    std::weak_ptr<fshost::HostDir> dir;
    std::string dosPath;                    // canonical
    std::weak_ptr<fshost::HostDir> parent;  // null at a root
    uint16_t searchNumber = 0xFFFF;         // in searchDirs, once searched
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
  };
  std::unordered_map<std::string, KnownDirectory, TextHash, std::equal_to<>> knownDirectories;
  uint64_t contentGeneration = 1;  // raised whenever DOS (or a host process) changes files
  // Files that DOS opened for writing in this run (device, inode): never run as host programs.
  std::set<std::pair<dev_t, ino_t>> written;
  std::unordered_set<std::string> noted;  // host names told of as not visible to DOS
  // Z:'s files (name -> content), built from the program registry on first use.
  mutable std::map<std::string, std::string> programFiles;
  mutable size_t programFilesFor = size_t(-1);
};

// --- machine state kept in the swappable data area and PSPs ---------------------------------
inline uint16_t currentPspOf(const Machine& m) { return m.mem().rw(FarPtr(doslayout::kSdaSeg, sda::kCurrentPsp)); }
uint8_t currentDriveOf(const Machine& m);  // 0 = A:
void setCurrentDriveOf(Machine& m, uint8_t drive);
FarPtr dtaOf(const Machine& m);
void setDtaOf(Machine& m, FarPtr p);

// The handle table of a process: its address and size (PSP:34h and PSP:32h; the table at
// PSP:18h when the PSP has none set).
struct HandleTable {
  FarPtr at;
  uint16_t count = 0;
};
inline HandleTable handleTableOf(const Machine& m, uint16_t psp) {
  FarPtr base(psp, 0);
  uint16_t count = m.mem().rw(base + psp::kHandleCount);
  FarPtr at = m.mem().rfar(base + psp::kHandlePointer);
  if (count == 0 || at.isNull()) return {base + psp::kHandles, psp::kHandleTableSize};
  return {at, count};
}

// --- paths ------------------------------------------------------------------------------------
// The longest path argument DOS takes (128 bytes with its terminating zero), and the longest
// directory of a path (67 bytes: drive, "\", 63 characters and the zero).
inline constexpr size_t kMaxPath = 127;
inline constexpr size_t kMaxDirectory = 66;

// The path resolved, or the DOS error for it.
Result<Place, uint16_t> resolvePath(DosFiles::State& s, std::string_view path);
bool driveValid(const DosFiles::State& s, char letter);
// The directory a place names, open; null when it is none (or on Z:).
std::shared_ptr<fshost::HostDir> openDirectory(DosFiles::State& s, const Place& p);
// What the last part of a place leads to, links followed: the directory that holds it and its
// name there (borrowed from the place). No name for a root or a missing part.
struct HostName {
  int dir = -1;
  const std::string* name = nullptr;
  explicit operator bool() const { return name && !name->empty(); }
};
HostName hostNameOf(const Place& p);
// A directory of an absolute path with a drive ("C:\\DIR", as a path gave it) that a lookup
// resolved before and the tree still holds; null otherwise. Takes the host's notices first.
DosFiles::State::KnownDirectory* knownDirectory(DosFiles::State& s, std::string_view path);
void rememberDirectory(DosFiles::State& s, std::string_view path, const std::shared_ptr<fshost::HostDir>& dir,
                       const std::shared_ptr<fshost::HostDir>& parent, std::string dosPath);
// The size, time and attributes of what a place names.
fshost::Info infoOf(DosFiles::State& s, const Place& p);
// The device that the last part of a path names ("C:\DEV\NUL.TXT" -> NUL), if any.
std::optional<FarPtr> deviceNamed(const DosFiles::State& s, std::string_view path);
// The directory part of a path resolves and is a directory (device names need one).
bool parentExists(DosFiles::State& s, std::string_view path);
// A name looked up in vain in `dir`: a note for each host entry of that name that DOS does not
// show (once per host name and run).
void noteNotShown(DosFiles::State& s, char drive, fshost::HostDir& dir, const fshost::Listing& l,
                  const std::string& upperName);
// The same where `shown` is what l.find(upperName) gave.
void noteNotShown(DosFiles::State& s, char drive, fshost::HostDir& dir, const fshost::Listing& l,
                  const std::string& upperName, size_t shown);
// After DOS itself changed entries of a directory: it is read again when next wanted.
void changedDirectory(DosFiles::State& s, const Place& p);
// Z: contents.
inline bool readOnlyDrive(const DosFiles::State& s, char drive) { return s.config.readOnlyDrives.count(drive) > 0; }
const std::string* programFileContent(const DosFiles::State& s, const std::string& name83);
std::vector<std::string> programFileNames(const DosFiles::State& s);
inline constexpr uint16_t kProgramFileTime = (6 << 11) | (22 << 5);
inline constexpr uint16_t kProgramFileDate = ((1994 - 1980) << 9) | (5 << 5) | 31;

// --- handles ----------------------------------------------------------------------------------
// The file table index of a handle of the current process; -1 when the handle is not open.
inline int sftIndexOf(const DosFiles::State& s, uint16_t handle) {
  HandleTable t = handleTableOf(s.m, currentPspOf(s.m));
  if (handle >= t.count) return -1;
  uint8_t v = s.m.mem().rb(t.at + handle);
  if (v >= kSftEntries || s.sft[v].refs <= 0) return -1;
  return v;
}
int freeHandle(const DosFiles::State& s);             // a free slot of the current process's table, or -1
int freeSftEntry(const DosFiles::State& s);           // a free file table entry, or -1
void syncSftEntry(DosFiles::State& s, size_t index);  // mirror of an entry in memory
// Only its position (reads, seeks).
inline void syncSftPosition(DosFiles::State& s, size_t index) {
  s.m.mem().wd(FarPtr(doslayout::kFileTableSeg, uint16_t(6 + index * kSftEntrySize + 0x15)), s.sft[index].pos);
}
void releaseSftEntry(DosFiles::State& s, size_t index);  // one reference less
uint32_t openFileSize(const OpenFile& f);
// A file table entry for a device opened with `mode`: its information word and name from its
// header.
OpenFile deviceEntry(const Memory& mem, FarPtr device, uint8_t mode);
// The bytes a transfer at p may take: a segment:offset buffer ends at offset FFFFh, so a
// longer transfer is cut there instead of running on into the memory after the segment
// (another program's, or the memory control block behind it).
inline uint16_t fitCount(FarPtr p, uint16_t count) { return uint16_t(std::min<uint32_t>(count, 0x10000u - p.off)); }

// --- the console ------------------------------------------------------------------------------
void consoleOut(DosFiles::State& s, std::string_view bytes);
std::optional<uint8_t> consoleKey(DosFiles::State& s, bool wait);
// A handle read from CON: a line typed with echo (cooked), or `count` keys as they come (raw).
uint16_t consoleRead(DosFiles::State& s, FarPtr buffer, uint16_t count, bool raw);
// Ctrl-C typed where a character function checks for it: "^C" and a new line through `echo`,
// then INT 23h. When the handler returns with CF clear the function starts over; with CF set
// the program ends as the kernel's own handler ends it (exit type 1). A handler of native code
// may also leave by an exception of its own, which unwinds the function.
void controlC(DosFiles::State& s, const std::function<void(std::string_view)>& echo);

// --- INT 21h functions, registered by the constructor -----------------------------------------
void registerHandleFunctions(DosFiles::State& s);
void registerDirectoryFunctions(DosFiles::State& s);
void registerSearchFunctions(DosFiles::State& s);
void registerCharacterFunctions(DosFiles::State& s);
void registerIoctlFunction(DosFiles::State& s);

// Something outside DOS's view changed files (a host process ran): every listing is read
// again.
inline void forgetListing(DosFiles::State& s) {
  s.tree.clear();
  ++s.contentGeneration;
}

// Raised whenever files may have changed: by DOS, by a host process, or on the host (as its
// change notices tell).
inline uint64_t filesGeneration(const DosFiles::State& s) { return s.contentGeneration + s.tree.changes(); }

// A path argument: ASCIIZ, at most 128 bytes with its zero as DOS takes; a longer one comes
// back longer than kMaxPath, which every path function refuses. Read into `buffer`.
using PathBuffer = std::array<char, kMaxPath + 1>;
inline std::string_view dosPathAt(const Machine& m, uint16_t seg, uint16_t off, PathBuffer& buffer) {
  FarPtr p(seg, off);
  size_t n = 0;
  if (off <= 0xFFFF - buffer.size()) {
    auto bytes = m.mem().span(p.linear(), uint32_t(buffer.size()));
    const auto* zero = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    n = zero ? size_t(zero - bytes.data()) : bytes.size();
    std::memcpy(buffer.data(), bytes.data(), n);
  } else {  // it wraps at the segment's end
    for (uint8_t c; n < buffer.size() && (c = m.mem().rb(p + uint16_t(n))) != 0; ++n) buffer[n] = char(c);
  }
  return {buffer.data(), n};
}
inline std::string dosPathAt(const Machine& m, uint16_t seg, uint16_t off) {
  PathBuffer buffer;
  return std::string(dosPathAt(m, seg, off, buffer));
}

inline void failWith(Regs& r, uint16_t error) {
  r.setCf(true);
  r.ax = error;
}

// The DOS error for a request that a device answered with its error bit set.
inline uint16_t deviceError(uint16_t status) {
  return uint16_t(doserr::kFirstDeviceError + (status & dosdev::kStatusCode));
}

}  // namespace pc
