// DOS attributes: kept in user.DOSATTRIB, read-only also from the host's write permission.
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/dos/fs_host.h"
#include "tests/platform/dos/files_fixture.h"

namespace pc::test {
namespace {

class FsAttributes : public FilesFixture {
 protected:
  int getAttr(std::string_view path) {
    Regs r = callPath(0x4300, path);
    return r.cf() ? -int(r.ax) : int(r.cx);
  }
  uint16_t setAttr(std::string_view path, uint16_t attr) {
    Regs in;
    in.cx = attr;
    return err(callPath(0x4301, path, in));
  }
  std::string xattr(const std::string& name) {
    char buf[32] = {};
    ssize_t n = ::getxattr((c.path() / name).c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
    return n < 0 ? "" : std::string(buf, size_t(n));
  }
};

TEST_F(FsAttributes, ReadOnlyFollowsTheHostWritePermission) {
  writeFile("LOCKED.TXT", "x");
  ::chmod((c.path() / "LOCKED.TXT").c_str(), 0444);
  EXPECT_EQ(getAttr("LOCKED.TXT") & 0x01, 0x01);
  EXPECT_EQ(open("LOCKED.TXT", 2), -5);
  EXPECT_EQ(create("LOCKED.TXT"), -5);
  EXPECT_EQ(err(callPath(0x4100, "LOCKED.TXT")), 5);
  EXPECT_GE(open("LOCKED.TXT", 0), 0);
  EXPECT_EQ(setAttr("LOCKED.TXT", 0x20), 0);  // clearing read-only gives write permission back
  EXPECT_GE(open("LOCKED.TXT", 2), 0);
  std::filesystem::create_directory(c.path() / "D");
  EXPECT_EQ(getAttr("D"), 0x10);
  EXPECT_EQ(setAttr("D", 0x10), 5);  // the directory bit is not set through 43h
  EXPECT_EQ(getAttr("NONE.TXT"), -2);
}

TEST_F(FsAttributes, HiddenSystemArchiveLiveInTheExtendedAttribute) {
  if (!fshost::supportsUserXattr(c.path())) GTEST_SKIP() << "no user extended attributes here";
  writeFile("PLAIN.TXT", "");
  EXPECT_EQ(getAttr("PLAIN.TXT"), 0x20);  // none stored: archive
  writeFile("SAMBA.TXT", "");
  ASSERT_EQ(::setxattr((c.path() / "SAMBA.TXT").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
  EXPECT_EQ(getAttr("SAMBA.TXT"), 0x22);
  EXPECT_EQ(setAttr("PLAIN.TXT", 0x06), 0);
  EXPECT_EQ(xattr("PLAIN.TXT"), "0x6");
  EXPECT_EQ(getAttr("PLAIN.TXT"), 0x06);
  // Create with attributes: archive is added, as DOS does.
  int h = create("NEW.TXT", 0x02);
  ASSERT_GE(h, 0);
  EXPECT_EQ(getAttr("NEW.TXT"), 0x22);
  // A read-only file made by create is still writable through its handle.
  int ro = create("RO.TXT", 0x01);
  ASSERT_GE(ro, 0);
  EXPECT_EQ(write(ro, "ok").ax, 2);
  EXPECT_EQ(getAttr("RO.TXT"), 0x21);
  // Garbage in the attribute does not break anything.
  ASSERT_EQ(::setxattr((c.path() / "PLAIN.TXT").c_str(), "user.DOSATTRIB", "zz", 2, 0), 0);
  EXPECT_EQ(getAttr("PLAIN.TXT"), 0x20);
}

}  // namespace
}  // namespace pc::test
