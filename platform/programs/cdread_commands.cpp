/*
 * Runs the commands that report on a CD-ROM unit, list its directories and copy its data to DOS
 * files. The four that need a volume first parse its descriptor through findVolume; dir and copy
 * then split the path and walk it from the root. File data goes piece by piece from the driver
 * into the transfer buffer and on to DOS. Helpers print their own message and pass back an exit
 * code, so callers return that code without printing again. The client's device and unit must
 * already be set.
 */
#include "platform/programs/cdread_commands.h"

#include <cstdio>
#include <iterator>
#include <map>

#include "platform/programs/cdread_reader.h"

namespace pc::cdread {

using namespace dosdev;

namespace {

// The root is depth 0, so a directory found at depth 33 ends the walk as damaged.
constexpr int kMaxDepth = 32;

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04Xh", v);
  return buf;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through unchanged, so they
// must match exactly in lookup.
std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
  return s;
}

// Call this before any further request, since the text comes from the status and stalled flag the
// failed one left in the client.
int driverError(Client& c) {
  if (c.stalled)
    c.dos.print("CDREAD: the driver read no sectors, status " + hex4(c.status) + "\r\n");
  else
    c.dos.print("CDREAD: driver error, status " + hex4(c.status) + "\r\n");
  return kExitDriverError;
}

// Keeps a reference to the client, which must outlive it, but its own copy of the volume.
struct Reader {
  Client& c;
  Volume volume;

  // The whole directory's entries; `failure` is set to the exit code when the driver fails or
  // the directory is wild (larger than any, or not inside the volume).
  std::vector<DirEntry> directory(const DirEntry& dir, int& failure) {
    // Clears any earlier failure, so callers must test the code after each call and stop there. An
    // empty result alone can also mean an empty directory.
    failure = 0;
    ReadFailure why;
    auto entries = readDirectory(c, volume, dir, why);
    if (entries) return std::move(*entries);
    if (why == ReadFailure::Damaged) {
      c.dos.print("CDREAD: damaged directory\r\n");
      failure = kExitVolume;
    } else {
      failure = driverError(c);
    }
    return {};
  }
};

std::optional<Volume> findVolume(Client& c, int& failure) {
  failure = 0;
  ReadFailure why;
  if (auto v = readVolume(c, why)) return v;
  // Only a failed request is a driver error; any other reason is reported as having no volume.
  if (why == ReadFailure::Driver) {
    failure = driverError(c);
    return std::nullopt;
  }
  c.dos.print("CDREAD: no ISO 9660 or High Sierra volume\r\n");
  failure = kExitVolume;
  return std::nullopt;
}

// Empty parts are dropped, so leading, doubled and trailing separators do not matter:
// "\docs//a.txt\" gives DOCS and A.TXT. An empty path or "\" gives no parts, which lookup takes as
// the root.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : path) {
    if (ch == '\\' || ch == '/') {
      if (!cur.empty()) parts.push_back(upper(cur));
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) parts.push_back(upper(cur));
  return parts;
}

std::string displayPath(const std::vector<std::string>& parts) {
  std::string s;
  for (auto& p : parts) s += "\\" + p;
  return s.empty() ? "\\" : s;
}

// Walks the path from the root; the entry it names (the root for an empty path).
std::optional<DirEntry> lookup(Reader& rd, const std::vector<std::string>& parts, int& failure) {
  DirEntry cur = rd.volume.root;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Reached when an earlier part named a file but more parts follow, as in FILE.TXT\X.
    if (!cur.directory) {
      rd.c.dos.print("CDREAD: " + displayPath(parts) + ": not found\r\n");
      failure = kExitVolume;
      return std::nullopt;
    }
    auto entries = rd.directory(cur, failure);
    if (failure) return std::nullopt;
    bool found = false;
    for (auto& e : entries) {
      // The parts are already upper case from splitPath, so folding the entry's name makes the
      // match ignore case. The first match wins.
      if (upper(e.name) == parts[i]) {
        // Copied because the entries vanish at the end of this pass.
        cur = e;
        found = true;
        break;
      }
    }
    if (!found) {
      rd.c.dos.print("CDREAD: " + displayPath(parts) + ": not found\r\n");
      failure = kExitVolume;
      return std::nullopt;
    }
  }
  return cur;
}

std::string padRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}
std::string padLeft(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Writes the volume bytes [start, start + size) to a DOS file.
int copyToFile(Client& c, uint64_t start, uint64_t size, const std::string& dest, bool bySectors) {
  // Creating truncates an existing file before the first read is tried.
  auto created = c.dos.create(dest);
  if (!created) {
    c.dos.print("CDREAD: cannot create " + dest + "\r\n");
    return kExitDestination;
  }
  dosrt::OpenHandle file(c.dos, *created);
  bool writeFailed = false;
  auto sink = [&](FarPtr p, uint16_t n) {
    auto put = c.dos.write(file.get(), p, n);
    // DOS can report success with a short count, as on a full disk, so the count is checked too.
    // Returning false stops the reading.
    if (!put || *put != n) writeFailed = true;
    return !writeFailed;
  };
  // A full default buffer of 31 sectors is 63488 bytes, which still fits the 16-bit count.
  auto sectorSink = [&](FarPtr p, uint16_t sectors) { return sink(p, uint16_t(sectors * kSectorSize)); };
  bool ok = bySectors ? c.readSectors(uint32_t(start), size, sectorSink) : c.readBytes(start, size, sink);
  file.reset();
  // Must be tested before ok: a sink that stops the read also makes ok false, and the driver would
  // be blamed for a DOS write error.
  if (writeFailed) {
    c.dos.print("CDREAD: write error on " + dest + "\r\n");
    return kExitDestination;
  }
  if (!ok) return driverError(c);
  return kExitOk;
}

// The byte ranges of the directories TREE has read. Those of a sound volume never overlap, so
// none is read twice and the whole walk reads no more than the volume holds.
class DirectoryRanges {
 public:
  // False when [start, start + size) overlaps a directory met before (a loop, or a damaged
  // record pointing into another directory).
  bool add(uint32_t start, uint32_t size) {
    // Held in 64 bits so that a range reaching past 4 GB does not wrap to a small end.
    uint64_t end = uint64_t(start) + size;
    auto next = ranges_.upper_bound(start);
    if (next != ranges_.end() && next->first < end) return false;
    // Stored ranges are disjoint, so checking the two neighbours is enough. Ends are exclusive:
    // after [2048, 4096), a start of 4096 is accepted, but 2048 again is refused because 4096 >
    // 2048.
    if (next != ranges_.begin() && std::prev(next)->second > start) return false;
    // Empty directories are not stored, as they cover no bytes.
    if (size > 0 && !ranges_.emplace(start, end).second) return false;
    return true;
  }

 private:
  std::map<uint32_t, uint64_t> ranges_;  // start -> end
};

void tree(Reader& rd, const DirEntry& dir, const std::string& prefix, int depth, DirectoryRanges& seen, int& failure) {
  // The range is claimed before the directory is read, so an entry pointing back to an ancestor is
  // caught before recursing into it again.
  if (depth > kMaxDepth || !seen.add(dir.start, dir.size)) {
    rd.c.dos.print("CDREAD: damaged directory\r\n");
    failure = kExitVolume;
    return;
  }
  auto entries = rd.directory(dir, failure);
  if (failure) return;
  for (auto& e : entries) {
    // Stops after a failed subdirectory; going on would let the next directory read reset the code
    // to 0.
    if (failure) return;
    std::string path = prefix + "\\" + e.name;
    if (e.directory)
      tree(rd, e, path, depth + 1, seen, failure);
    else
      rd.c.dos.print(path + " " + std::to_string(e.size) + "\r\n");
  }
}

}  // namespace

int commandInfo(Client& c) {
  Memory& mem = c.m.mem();
  // Skips the control block's first byte, which holds the request code; the block sizes passed
  // below count that byte.
  FarPtr answer(c.psp, uint16_t(kControlBlock + 1));
  std::string name;
  for (uint16_t i = 0; i < 8; ++i) name.push_back(char(mem.rb(c.device + uint16_t(kHdrName + i))));
  while (!name.empty() && name.back() == ' ') name.pop_back();

  // Every answer lands in the same control block, so each is copied out before the next request.
  // Nothing is printed until all five succeed.
  if (c.ioctlInput(kIoctlVolumeSize, 5) & kStatusError) return driverError(c);
  uint32_t sectors = mem.rd(answer);
  if (c.ioctlInput(kIoctlSectorSize, 4) & kStatusError) return driverError(c);
  uint8_t mode = mem.rb(answer);
  uint16_t sectorSize = mem.rw(answer + 1);
  if (c.ioctlInput(kIoctlDeviceStatus, 5) & kStatusError) return driverError(c);
  uint32_t deviceStatus = mem.rd(answer);
  if (c.ioctlInput(kIoctlAudioDiskInfo, 7) & kStatusError) return driverError(c);
  uint8_t frame = mem.rb(answer + 2), second = mem.rb(answer + 3), minute = mem.rb(answer + 4);
  if (c.ioctlInput(kIoctlMediaChanged, 2) & kStatusError) return driverError(c);
  uint8_t changed = mem.rb(answer);

  char status[16];
  std::snprintf(status, sizeof status, "%08Xh", deviceStatus);
  c.dos.print("Device " + name + ", unit " + std::to_string(c.unit) + "\r\n");
  c.dos.print("Volume size: " + std::to_string(sectors) + " sectors\r\n");
  c.dos.print("Sector size: " + std::to_string(sectorSize) + " bytes, read mode " + std::to_string(mode) + "\r\n");
  c.dos.print("Device status: " + std::string(status) + "\r\n");
  c.dos.print("Lead-out: frame " + std::to_string(frame) + ", second " + std::to_string(second) + ", minute " +
              std::to_string(minute) + "\r\n");
  // Shown as a signed byte: FFh prints as -1, not 255.
  c.dos.print("Media changed: " + std::to_string(int8_t(changed)) + "\r\n");

  int failure = 0;
  auto volume = findVolume(c, failure);
  if (!volume) return failure;
  c.dos.print("Format: " + formatName(volume->format) + "\r\n");
  c.dos.print("Volume label: " + volume->label + "\r\n");
  return kExitOk;
}

int commandDir(Client& c, const std::string& path) {
  int failure = 0;
  auto volume = findVolume(c, failure);
  if (!volume) return failure;
  Reader rd{c, *volume};
  auto parts = splitPath(path);
  auto dir = lookup(rd, parts, failure);
  if (!dir) return failure;
  if (!dir->directory) {
    c.dos.print("CDREAD: " + displayPath(parts) + ": not a directory\r\n");
    return kExitVolume;
  }
  auto entries = rd.directory(*dir, failure);
  if (failure) return failure;
  // Hidden entries are listed too, and a name longer than 12 characters is not cut but shifts its
  // size column.
  for (auto& e : entries)
    c.dos.print(padRight(e.name, 12) + " " + padLeft(e.directory ? "<DIR>" : std::to_string(e.size), 10) + "\r\n");
  return kExitOk;
}

int commandTree(Client& c) {
  int failure = 0;
  auto volume = findVolume(c, failure);
  if (!volume) return failure;
  Reader rd{c, *volume};
  DirectoryRanges seen;
  // The empty prefix makes each printed path start with "\".
  tree(rd, volume->root, "", 0, seen, failure);
  return failure;
}

int commandCopy(Client& c, const std::string& path, const std::string& dest) {
  int failure = 0;
  auto volume = findVolume(c, failure);
  if (!volume) return failure;
  Reader rd{c, *volume};
  auto parts = splitPath(path);
  auto file = lookup(rd, parts, failure);
  if (!file) return failure;
  if (file->directory) {
    c.dos.print("CDREAD: " + displayPath(parts) + ": is a directory\r\n");
    return kExitVolume;
  }
  // An entry's start is already a byte offset on the volume, hence the byte mode.
  int code = copyToFile(c, file->start, file->size, dest, false);
  if (code == kExitOk) c.dos.print(std::to_string(file->size) + " bytes copied\r\n");
  return code;
}

// Looks for no volume, so it does not depend on the disc's format.
int commandRead(Client& c, uint32_t first, uint32_t count, const std::string& dest) {
  int code = copyToFile(c, first, count, dest, true);
  if (code == kExitOk) c.dos.print(std::to_string(count) + " sectors read\r\n");
  return code;
}

}  // namespace pc::cdread
