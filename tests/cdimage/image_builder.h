// Test volumes: a tree of files written to a host directory, ISO 9660 images made from it by
// genisoimage or xorriso, and a High Sierra image assembled here byte by byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/cdimage/cd_fixture.h"

namespace trovelle::test {

// Volume path ("\DIR\FILE.EXT", upper case) to contents.
using FileTree = std::map<std::string, std::vector<uint8_t>>;

// Supplies the contents and images that the volume tests read back. Contents come from a seeded
// generator, so a failing run can be repeated with the same bytes. For ISO 9660, writeTree puts a
// FileTree on the host and makeIso runs an external tool on it. For High Sierra, HighSierraImage
// turns the paths into a tree of nodes, gives each node its sectors and only then writes the
// image, because directory records hold the extents of their children and parents.
inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(gen());
  return v;
}

// Deep directories, empty files, files larger than 31 sectors, a directory of many files.
inline FileTree sampleTree() {
  FileTree t;
  t["\\README.TXT"] = {'h', 'e', 'l', 'l', 'o', '\r', '\n'};
  t["\\EMPTY.DAT"] = {};
  t["\\NOEXT"] = randomBytes(3000, 1);
  // 190587 bytes: three runs of 31 sectors and 123 bytes in a last, partly filled sector.
  t["\\BIG.BIN"] = randomBytes(31 * 2048 * 3 + 123, 2);
  // Ends exactly on a sector and on a run of 31, so nothing partial is left over.
  t["\\EXACT.BIN"] = randomBytes(31 * 2048, 3);
  t["\\A\\B\\C\\D\\E\\F\\DEEP.TXT"] = randomBytes(5000, 4);
  t["\\A\\B\\EMPTY2.DAT"] = {};
  for (int i = 0; i < 120; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\MANY\\F%03d.DAT", i);
    // Sizes run from 0 for F000.DAT to 119 * 37 = 4403 bytes, so the files take from no sector to
    // three.
    t[name] = randomBytes(size_t(i) * 37, uint32_t(100 + i));
  }
  return t;
}

inline void writeTree(const fs::path& root, const FileTree& tree) {
  for (const auto& [path, data] : tree) {
    std::string rel = path.substr(1);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    writeBytes(root / rel, data);
  }
  // A FileTree names files only and cannot express an empty directory, so this one is made
  // separately.
  fs::create_directories(root / "EMPTYDIR");
}

inline bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the tool ("genisoimage" or "xorriso") on the tree; false when it failed.
inline bool makeIso(const std::string& tool, const fs::path& tree, const fs::path& image) {
  // In its mkisofs mode xorriso takes the same options as genisoimage, so one command line serves
  // both.
  std::string cmd = tool == "xorriso" ? "xorriso -as mkisofs" : tool;
  // The paths are put in single quotes for the shell and must not contain one themselves.
  cmd += " -quiet -V TESTVOL -o '" + image.string() + "' '" + tree.string() + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// --- High Sierra ---------------------------------------------------------------------------

class HighSierraImage {
 public:
  // The tree's directories come from the file paths; `emptyDirs` adds directories with no
  // files.
  static std::vector<uint8_t> build(const FileTree& files, const std::vector<std::string>& emptyDirs = {}) {
    HighSierraImage b;
    b.root_.isDir = true;
    for (const auto& [path, data] : files) b.add(path, &data);
    for (const auto& d : emptyDirs) b.add(d, nullptr);
    return b.assemble();
  }

 private:
  struct Node {
    std::string name;
    bool isDir = false;
    // Points into the caller's FileTree and is not owned, so the tree has to live until assemble()
    // is done. It is null for a directory.
    const std::vector<uint8_t>* data = nullptr;
    // The map's sorted order is used for sizing, placing and writing alike, which keeps the three
    // passes in step.
    std::map<std::string, Node> children;
    uint32_t extent = 0, size = 0;
  };

  // Walks the path from the root and creates what is missing. "\A\B.TXT" starts at position 1,
  // behind the leading backslash, takes "A" as a directory, then "B.TXT" as the last part. Null
  // data makes the last part a directory.
  void add(const std::string& path, const std::vector<uint8_t>* data) {
    Node* cur = &root_;
    size_t pos = 1;
    while (true) {
      size_t next = path.find('\\', pos);
      std::string part = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
      Node& child = cur->children[part];
      child.name = part;
      if (next == std::string::npos) {
        child.isDir = data == nullptr;
        child.data = data;
        return;
      }
      child.isDir = true;
      cur = &child;
      pos = next + 1;
    }
  }

  // Files get a version, and a dot if they have none: "NOEXT" becomes "NOEXT.;1". Directories keep
  // the bare name.
  static std::string recordName(const Node& n) {
    return n.isDir ? n.name : n.name + (n.name.find('.') == std::string::npos ? ".;1" : ";1");
  }
  static size_t recordLength(size_t nameLen) { return (33 + nameLen + 1) & ~size_t(1); }

  // Counts sectors by the same packing rule as writeDirectory; if the two differed, records would
  // run into the next extent. Records never cross a sector. In \MANY the two 34-byte records for
  // itself and its parent and 45 of 44 bytes fill 2048 bytes exactly, the next sector holds 46 and
  // a third the remaining 29.
  static uint32_t directorySectors(const Node& dir) {
    std::vector<size_t> lens = {34, 34};
    for (const auto& [_, c] : dir.children) lens.push_back(recordLength(recordName(c).size()));
    uint32_t sectors = 1;
    size_t used = 0;
    for (size_t l : lens) {
      if (used + l > 2048) {
        ++sectors;
        used = 0;
      }
      used += l;
    }
    return sectors;
  }

  // `next` is the first free sector, shared through the recursion. A directory takes its own
  // sectors before its subdirectories get theirs.
  void placeDirectories(Node& dir, uint32_t& next) {
    dir.extent = next;
    dir.size = directorySectors(dir) * 2048;
    next += dir.size / 2048;
    for (auto& [_, c] : dir.children)
      if (c.isDir) placeDirectories(c, next);
  }
  void placeFiles(Node& dir, uint32_t& next) {
    for (auto& [_, c] : dir.children) {
      if (c.isDir) {
        placeFiles(c, next);
      } else {
        c.extent = next;
        c.size = uint32_t(c.data->size());
        // Rounds up to whole sectors: 2048 bytes take one, 2049 two. An empty file takes none, so
        // its extent equals that of the file placed next.
        next += (c.size + 2047) / 2048;
      }
    }
  }

  // Stores the value low byte first, then again high byte first: 18 becomes 12 00 00 00 00 00 00
  // 12 in hex.
  static void both32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      p[i] = uint8_t(v >> (8 * i));
      p[7 - i] = uint8_t(v >> (8 * i));
    }
  }
  // The 16-bit counterpart: 2048, or 0800h, becomes 00 08 08 00.
  static void both16(uint8_t* p, uint16_t v) {
    p[0] = p[3] = uint8_t(v);
    p[1] = p[2] = uint8_t(v >> 8);
  }
  static size_t writeRecord(uint8_t* p, const std::string& name, uint32_t extent, uint32_t size, bool dir) {
    size_t len = recordLength(name.size());
    std::fill(p, p + len, 0);
    p[0] = uint8_t(len);
    both32(p + 2, extent);
    both32(p + 10, size);
    p[18] = 86;  // 1986-05-01 12:00:00
    p[19] = 5;
    p[20] = 1;
    p[21] = 12;
    p[24] = dir ? 0x02 : 0x00;
    both16(p + 28, 1);
    p[32] = uint8_t(name.size());
    std::memcpy(p + 33, name.data(), name.size());
    return len;
  }

  void writeDirectory(std::vector<uint8_t>& img, const Node& dir, const Node& parent) {
    uint8_t* base = img.data() + size_t(dir.extent) * 2048;
    size_t sector = 0, used = 0;
    auto put = [&](const std::string& name, const Node& n) {
      size_t len = recordLength(name.size());
      // The rest of the sector stays zero, which tells a reader that no more records follow in it.
      if (used + len > 2048) {
        ++sector;
        used = 0;
      }
      used += writeRecord(base + sector * 2048 + used, name, n.extent, n.size, n.isDir);
    };
    put(std::string(1, '\0'), dir);
    put(std::string(1, '\1'), parent);
    for (const auto& [_, c] : dir.children) put(recordName(c), c);
    for (const auto& [_, c] : dir.children) {
      if (c.isDir)
        writeDirectory(img, c, dir);
      else if (!c.data->empty())
        std::memcpy(img.data() + size_t(c.extent) * 2048, c.data->data(), c.data->size());
    }
  }

  std::vector<uint8_t> assemble() {
    // Sector 16 holds the volume descriptor and 17 the terminator, so directories start at 18.
    uint32_t next = 18;
    placeDirectories(root_, next);
    placeFiles(root_, next);
    // After both passes `next` is the total number of sectors, which the descriptor also records
    // as the volume size.
    std::vector<uint8_t> img(size_t(next) * 2048, 0);
    uint8_t* pvd = img.data() + 16 * 2048;
    // The descriptor opens with its own sector number in both byte orders. These 8 bytes push the
    // type to offset 8 and the identifier to 9.
    both32(pvd, 16);
    pvd[8] = 1;
    std::memcpy(pvd + 9, "CDROM", 5);
    pvd[14] = 1;
    std::fill(pvd + 16, pvd + 80, ' ');
    std::memcpy(pvd + 48, "HSVOL", 5);
    both32(pvd + 88, next);
    both16(pvd + 128, 1);
    both16(pvd + 132, 1);
    both16(pvd + 136, 2048);
    // The root has a one-byte zero name and needs its final extent and size, so this must follow
    // the placing.
    writeRecord(pvd + 180, std::string(1, '\0'), root_.extent, root_.size, true);
    uint8_t* end = img.data() + 17 * 2048;
    both32(end, 17);
    end[8] = 255;
    std::memcpy(end + 9, "CDROM", 5);
    end[14] = 1;
    // The root has no parent and is passed as its own.
    writeDirectory(img, root_, root_);
    return img;
  }

  Node root_;
};

}  // namespace trovelle::test
