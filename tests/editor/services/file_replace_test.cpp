// Files written whole or not at all: the new content goes to KAVELO.$$$ beside the target and
// takes the target's name only once it is all written.
#include "editor/services/file_replace.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/fs_host.h"
#include "tests/editor/dos_fault.h"
#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

class FileReplace : public ServicesTest {
 protected:
  // Writes `text` to the target through a ReplacingFile; the error EndReplace gave.
  uint16_t Replace(const std::string& target, const std::string& text, DosFault fault = nullptr) {
    uint16_t error = 0xFFFF;
    Run([&](Services& svc) {
      if (fault) InstallDosFault(svc.m, fault);
      ReplacingFile r;
      BeginReplace(svc, r, ShortStr(target));
      BlockWrite(svc, r.F, text.data(), int(text.size()));
      error = EndReplace(svc, r);
    });
    return error;
  }
  size_t FilesIn(const std::string& rel) const {
    return size_t(std::distance(fs::directory_iterator(drives.path() / rel), fs::directory_iterator()));
  }
};

TEST_F(FileReplace, TemporaryNameIsBesideTheTarget) {
  struct Case {
    const char *target, *temp;
  };
  for (const Case& c :
       {Case{"C:\\WORK\\PACKAGES.LST", "C:\\WORK\\KAVELO.$$$"}, Case{"PKG_BASE.LST", "KAVELO.$$$"},
        Case{"D:LIST.TXT", "D:KAVELO.$$$"}, Case{"\\ZEL\\SETTINGS\\QZPLBASE.LST", "\\ZEL\\SETTINGS\\KAVELO.$$$"},
        Case{"C:/WORK/X", "C:/WORK/KAVELO.$$$"}, Case{"C:\\TEMP\\kavelo.$$$", "C:\\TEMP\\KAVELO.$$@"}})
    EXPECT_EQ(TemporaryNameFor(c.target).str(), c.temp) << c.target;
}

// A new file and an older, longer one alike end up holding exactly the new text, and nothing
// else is left in the directory.
TEST_F(FileReplace, NewAndOlderFilesGetTheWholeText) {
  drives.put("C/WORK/OLD.LST", std::string(5000, 'o'));
  drives.dir("C/NEW");
  EXPECT_EQ(Replace("C:\\WORK\\OLD.LST", "new\r\n"), 0);
  EXPECT_EQ(drives.read("C/WORK/OLD.LST"), "new\r\n");
  EXPECT_EQ(FilesIn("C/WORK"), 1u);
  EXPECT_EQ(Replace("C:\\NEW\\FIRST.LST", "first\r\n"), 0);
  EXPECT_EQ(drives.read("C/NEW/FIRST.LST"), "first\r\n");
  EXPECT_EQ(FilesIn("C/NEW"), 1u);
}

// Every failure leaves the target as it was and no temporary file behind.
TEST_F(FileReplace, FailuresLeaveTheTargetAsItWas) {
  const std::string old = "; the lists as they were\r\nbase\\command\r\n";
  // The disk fills up half-way through the write.
  drives.put("C/WORK/LIST.LST", old);
  EXPECT_EQ(Replace("C:\\WORK\\LIST.LST", std::string(3000, 'x'), FullDisk()), kDiskFull);
  EXPECT_EQ(drives.read("C/WORK/LIST.LST"), old);
  EXPECT_EQ(FilesIn("C/WORK"), 1u);
  // The directory does not exist.
  EXPECT_EQ(Replace("C:\\NOSUCH\\LIST.LST", "x"), pc::doserr::kPathNotFound);
  // The drive is read-only: not even the temporary file can be made.
  drives.put("E/LIST.LST", old);
  readOnlyDrives = {'E'};
  EXPECT_EQ(Replace("E:\\LIST.LST", "x"), pc::doserr::kAccessDenied);
  EXPECT_EQ(drives.read("E/LIST.LST"), old);
  EXPECT_EQ(FilesIn("E"), 1u);
  readOnlyDrives.clear();
  // The target is read-only: DOS will not erase it.
  const fs::path target = drives.put("C/RO/LIST.LST", old);
  if (!pc::fshost::supportsUserXattr(target.parent_path())) GTEST_SKIP() << "no user extended attributes here";
  ASSERT_TRUE(pc::fshost::setAttributes(target, pc::dosattr::kReadOnly | pc::dosattr::kArchive));
  EXPECT_EQ(Replace("C:\\RO\\LIST.LST", "x"), pc::doserr::kAccessDenied);
  EXPECT_EQ(drives.read("C/RO/LIST.LST"), old);
  EXPECT_EQ(FilesIn("C/RO"), 1u);
}

// A device is written to directly: there is no file to put in its place.
TEST_F(FileReplace, ADeviceIsWrittenDirectly) {
  drives.dir("C/WORK");
  EXPECT_EQ(Replace("C:\\WORK\\NUL", "to nowhere\r\n"), 0);
  EXPECT_EQ(FilesIn("C/WORK"), 0u);
}

}  // namespace
}  // namespace kavelo::testing
