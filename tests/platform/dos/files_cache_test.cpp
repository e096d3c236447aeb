// What DOS keeps of the host file system between calls (directory listings, read-ahead) must
// never hide a change: made by DOS itself, by a host process, or on the host directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "platform/dos/fs_host.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

class FilesCacheTest : public FilesFixture {
 protected:
  // Makes a host directory look long unchanged, so that its listing is kept.
  void age(const std::filesystem::path& p) {
    struct utimbuf t {
      1000000000, 1000000000
    };
    ASSERT_EQ(::utime(p.c_str(), &t), 0);
  }
  bool found(std::string_view pattern) {
    Regs in;
    in.cx = 0x3F;
    return err(callPath(0x4E00, pattern, in)) == 0;
  }
};

TEST_F(FilesCacheTest, HostChangesToAKeptListingAreSeen) {
  std::filesystem::create_directories(c.path() / "dir");
  age(c.path() / "dir");
  age(c.path());
  EXPECT_FALSE(found("C:\\DIR\\NEW.TXT"));  // the listing of DIR is now kept
  std::ofstream(c.path() / "dir" / "new.txt") << "x";
  EXPECT_TRUE(found("C:\\DIR\\NEW.TXT"));
  std::filesystem::remove(c.path() / "dir" / "new.txt");
  EXPECT_FALSE(found("C:\\DIR\\NEW.TXT"));
}

TEST_F(FilesCacheTest, HostChangesToFilesOfAKeptListingAreSeen) {
  std::ofstream(c.path() / "a.txt") << "1";
  age(c.path());
  auto sizeFound = [&]() -> int64_t {
    Regs in;
    in.cx = 0x00;  // normal files only
    if (err(callPath(0x4E00, "C:\\A.TXT", in))) return -1;
    Regs dta = call(0x2F00);
    return m.mem().rd(FarPtr(dta.es, uint16_t(dta.bx + 0x1A)));
  };
  EXPECT_EQ(sizeFound(), 1);
  EXPECT_EQ(sizeFound(), 1);  // now known
  std::ofstream(c.path() / "a.txt", std::ios::app) << "2345";
  EXPECT_EQ(sizeFound(), 5);
  if (!fshost::supportsUserXattr(c.path())) GTEST_SKIP() << "no user extended attributes here";
  ASSERT_TRUE(fshost::setAttributes(c.path() / "a.txt", dosattr::kHidden | dosattr::kArchive));
  EXPECT_EQ(sizeFound(), -1) << "hidden on the host: a search without the hidden bit misses it";
}

TEST_F(FilesCacheTest, ADirectorySearchedBeforeAndReplacedOnTheHostIsWalkedAgain) {
  std::filesystem::create_directories(c.path() / "dir");
  std::ofstream(c.path() / "dir" / "old.txt") << "x";
  age(c.path() / "dir");
  age(c.path());
  // Searched, probed and opened: the directory is now remembered.
  EXPECT_TRUE(found("C:\\DIR\\*.*"));
  EXPECT_TRUE(found("C:\\DIR\\OLD.TXT"));
  Regs r = callPath(0x3D00, "C:\\DIR\\OLD.TXT");
  ASSERT_FALSE(r.cf());
  Regs h;
  h.bx = r.ax;
  call(0x3E00, h);
  std::filesystem::rename(c.path() / "dir", c.path() / "was");
  std::filesystem::create_directories(c.path() / "dir");
  std::ofstream(c.path() / "dir" / "new.txt") << "y";
  EXPECT_FALSE(found("C:\\DIR\\OLD.TXT"));
  EXPECT_TRUE(found("C:\\DIR\\NEW.TXT"));
  EXPECT_TRUE(found("C:\\WAS\\OLD.TXT"));
  std::filesystem::remove_all(c.path() / "dir");
  EXPECT_FALSE(found("C:\\DIR\\*.*"));
  EXPECT_TRUE(callPath(0x3D00, "C:\\DIR\\NEW.TXT").cf());
}

TEST_F(FilesCacheTest, ChangesRightAfterAListingAreSeen) {
  // The directory's time is recent: a second change within the host clock's granularity must
  // still show.
  for (int i = 0; i < 20; ++i) {
    std::string name = "F" + std::to_string(i) + ".TXT";
    EXPECT_FALSE(found("C:\\" + name));
    std::ofstream(c.path() / name) << i;
    EXPECT_TRUE(found("C:\\" + name)) << name;
  }
}

TEST_F(FilesCacheTest, ReadAheadSeesWritesThroughAnotherHandle) {
  std::ofstream(c.path() / "data.txt") << "0123456789abcdef";
  int reader = open("C:\\DATA.TXT", 0);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(read(reader, 4), "0123");
  int writer = open("C:\\DATA.TXT", 2);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(seek(writer, 0, 4), 4);
  ASSERT_EQ(err(write(writer, "WXYZ")), 0);
  EXPECT_EQ(read(reader, 4), "WXYZ");
  ASSERT_EQ(seek(writer, 2, 0), 16);
  ASSERT_EQ(err(write(writer, "++tail")), 0);  // beyond the end the reader's window saw
  ASSERT_EQ(seek(reader, 0, 14), 14);
  EXPECT_EQ(read(reader, 10), "ef++tail");
  close(writer);
  close(reader);
}

// A program reading the files of a directory one after another gets the next ones opened
// ahead; a change made meanwhile, on the host or through DOS, must show in what it reads.
TEST_F(FilesCacheTest, FilesOpenedAheadShowChangesMadeMeanwhile) {
  constexpr int kFiles = 60;
  auto name = [](int i) { return "F" + std::to_string(100 + i) + ".TXT"; };
  for (int i = 0; i < kFiles; ++i) std::ofstream(c.path() / name(i)) << "old " << i;
  auto readAll = [&](int i) {
    int h = open("C:\\" + name(i));
    if (h < 0) return "<error " + std::to_string(-h) + ">";
    std::string text = read(h, 100);
    close(h);
    return text;
  };
  auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = descriptors();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(readAll(i), "old " + std::to_string(i));
  std::ofstream(c.path() / name(8)) << "host wrote";        // in place
  std::ofstream(c.path() / "other.tmp") << "host renamed";  // replaced
  std::filesystem::rename(c.path() / "other.tmp", c.path() / name(9));
  std::filesystem::remove(c.path() / name(10));  // gone
  int h = open("C:\\" + name(11), 2);
  ASSERT_GE(h, 0);
  ASSERT_EQ(err(write(h, "DOS")), 0);  // through DOS
  close(h);
  for (int i = 6; i < kFiles; ++i) {
    std::string want = i == 8    ? "host wrote"
                       : i == 9  ? "host renamed"
                       : i == 10 ? "<error 2>"
                       : i == 11 ? "DOS 11"
                                 : "old " + std::to_string(i);
    EXPECT_EQ(readAll(i), want) << name(i);
  }
  EXPECT_LE(descriptors(), before + 2 * 32 + 32) << "descriptors held ahead, or not yet closed, stay few";
}

// What the fetch threads learn of a directory's files, while DOS goes on, belongs to each
// file: a whole search, and names asked for one by one, find every file with its own size.
TEST_F(FilesCacheTest, FilesOfALargeDirectoryAreFoundWithTheirOwnSizes) {
  constexpr int kFiles = 300;
  auto name = [](int i) { return "S" + std::to_string(1000 + i) + ".TXT"; };
  auto size = [](int i) { return 1 + (i * 37) % 211; };
  for (int i = 0; i < kFiles; ++i) std::ofstream(c.path() / name(i)) << std::string(size_t(size(i)), 'x');
  auto dtaName = [&] {
    Regs dta = call(0x2F00);
    return m.mem().readz(FarPtr(dta.es, uint16_t(dta.bx + 0x1E)), 13);
  };
  auto dtaSize = [&] {
    Regs dta = call(0x2F00);
    return int(m.mem().rd(FarPtr(dta.es, uint16_t(dta.bx + 0x1A))));
  };
  Regs in;
  in.cx = 0;
  int seen = 0;
  for (Regs r = callPath(0x4E00, "C:\\S*.TXT", in); !r.cf(); r = call(0x4F00)) {
    int i = std::stoi(dtaName().substr(1, 4)) - 1000;
    EXPECT_EQ(dtaSize(), size(i)) << dtaName();
    ++seen;
  }
  EXPECT_EQ(seen, kFiles);
  std::filesystem::create_directories(c.path() / "one");  // a directory not searched before
  for (int i = 0; i < kFiles; ++i) std::ofstream(c.path() / "one" / name(i)) << std::string(size_t(size(i)), 'y');
  auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = descriptors();
  for (int i = kFiles - 1; i >= 0; i -= 3) {
    ASSERT_FALSE(callPath(0x4E00, "C:\\ONE\\" + name(i), in).cf()) << name(i);
    EXPECT_EQ(dtaSize(), size(i)) << name(i);
    int h = open("C:\\ONE\\" + name(i));  // read and closed, out of order
    ASSERT_GE(h, 0);
    EXPECT_EQ(read(h, 300).size(), size_t(size(i)));
    close(h);
  }
  EXPECT_LE(descriptors(), before + 32) << "host files DOS closed are closed soon";
}

// A program that goes into a directory gets the directories beside it listed ahead, with the
// figures of their files; what changes on the host before it gets there must show, whether
// the threads were through with them or not.
TEST_F(FilesCacheTest, DirectoriesListedAheadShowChangesMadeMeanwhile) {
  namespace fs = std::filesystem;
  std::string top;  // a directory of its own for each round, never listed before
  auto dir = [&](int k) { return c.path() / top / ("d0" + std::to_string(k)); };
  auto build = [&] {
    for (int k = 0; k < 8; ++k) {
      fs::create_directories(dir(k));
      for (int i = 0; i < 5; ++i)
        std::ofstream(dir(k) / ("f" + std::to_string(i) + ".txt")) << std::string(size_t(1 + i), 'x');
    }
  };
  // name:size of every file, as DOS finds them and as the host has them
  auto dosSees = [&](int k) {
    std::string out;
    Regs in;
    in.cx = 0;
    std::string pattern = "C:\\" + top + "\\D0" + std::to_string(k) + "\\*.*";
    for (Regs r = callPath(0x4E00, pattern, in); !r.cf(); r = call(0x4F00)) {
      Regs dta = call(0x2F00);
      out += m.mem().readz(FarPtr(dta.es, uint16_t(dta.bx + 0x1E)), 13) + ":" +
             std::to_string(m.mem().rd(FarPtr(dta.es, uint16_t(dta.bx + 0x1A)))) + " ";
    }
    return out;
  };
  auto hostHas = [&](int k) {
    std::map<std::string, uintmax_t> files;
    for (const auto& e : fs::directory_iterator(dir(k)))
      if (e.is_regular_file()) {
        std::string name = e.path().filename().string();
        for (char& ch : name) ch = char(std::toupper(uint8_t(ch)));
        files[name] = e.file_size();
      }
    std::string out;
    for (const auto& [name, size] : files) out += name + ":" + std::to_string(size) + " ";
    return out;
  };
  const bool xattrs = fshost::supportsUserXattr(c.path());
  for (int pause : {0, 1, 20}) {  // the threads not yet begun, at work, or through
    top = "P" + std::to_string(pause);
    build();
    EXPECT_EQ(dosSees(0), hostHas(0));  // D01 to D06 listed ahead
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    std::ofstream(dir(1) / "new.txt") << "new";                   // a file more
    fs::remove(dir(2) / "f3.txt");                                // one less
    std::ofstream(dir(3) / "f1.txt", std::ios::app) << "longer";  // grown
    fs::rename(dir(4) / "f0.txt", dir(4) / "g0.txt");             // renamed
    if (xattrs) {
      ASSERT_TRUE(fshost::setAttributes(dir(6) / "f2.txt", dosattr::kHidden));  // hidden
    }
    for (int k : {1, 2, 3, 4, 6}) {
      std::string want = hostHas(k);
      if (k == 6 && xattrs) want.erase(want.find("F2.TXT:3 "), 9);  // a search for normal files misses it
      EXPECT_EQ(dosSees(k), want) << "D0" << k << " after a pause of " << pause << " ms";
    }
    fs::rename(dir(7), dir(5).string() + ".tmp");  // replaced by another, a change of their parent
    fs::remove_all(dir(5));
    fs::rename(dir(5).string() + ".tmp", dir(5));
    std::ofstream(dir(5) / "f1.txt", std::ios::app) << "and longer";
    EXPECT_EQ(dosSees(5), hostHas(5)) << "D05 after a pause of " << pause << " ms";
  }
}

}  // namespace
}  // namespace pc::test
