// What DOS keeps of the host file system between calls (directory listings, read-ahead) must
// never hide a change: made by DOS itself, by a host process, or on the host directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

class FilesCacheTest : public FilesFixture {
 protected:
  // Makes a host directory look long unchanged, so that its listing is kept.
  void age(const std::filesystem::path& p) {
    struct utimbuf t{1000000000, 1000000000};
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

}  // namespace
}  // namespace pc::test
