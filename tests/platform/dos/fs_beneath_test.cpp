// The host side's primitives, with what this kernel offers and with none of it (openat instead
// of openat2, attributes through descriptors instead of *xattrat or /proc, listings checked by
// time instead of change notices): a name opens beneath its directory or not at all, links are
// followed only inside the drive, attributes go to the very file named.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/dos/fs_host.h"
#include "platform/dos/host_tree.h"
#include "platform/dos/unique_fd.h"
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

namespace fs = std::filesystem;

class FsBeneath : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) caps = fshost::Capabilities::host();
    drive.put("A.TXT", "a");
    drive.put("SUB/IN.TXT", "in");
    outside.put("SECRET.TXT", "secret");
    fs::create_symlink(outside.path() / "SECRET.TXT", drive.path() / "OUT.TXT");
    fs::create_symlink("SUB/IN.TXT", drive.path() / "REL.TXT");
    fs::create_symlink(drive.path() / "SUB", drive.path() / "ABS");
    fs::create_symlink("../" + outside.path().filename().string(), drive.path() / "UP");
    dir.reset(::open(drive.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir.valid());
  }
  fshost::Capabilities caps;  // none unless the parameter asks for the host's
  TempDir drive{"beneath"}, outside{"outside"};
  UniqueFd dir;
};

TEST_P(FsBeneath, ANameOpensBeneathItsDirectoryOrNotAtAll) {
  struct Case {
    const char* name;
    bool opens;
  };
  for (Case k : {Case{"A.TXT", true}, Case{"SUB", true}, Case{"OUT.TXT", false}, Case{"REL.TXT", false},
                 Case{"..", false}, Case{".", false}, Case{"SUB/IN.TXT", false}, Case{"", false}}) {
    UniqueFd fd(fshost::openIn(dir.get(), k.name, O_RDONLY, 0, caps));
    EXPECT_EQ(fd.valid(), k.opens) << k.name;
  }
  EXPECT_EQ(fshost::infoAt(dir.get(), "OUT.TXT", caps).kind, fshost::Kind::Link);
  EXPECT_FALSE(fshost::infoAt(dir.get(), "OUT.TXT", caps).exists);
}

TEST_P(FsBeneath, AttributesGoToTheVeryFileNamed) {
  if (!fshost::supportsUserXattr(drive.path())) GTEST_SKIP() << "no user extended attributes here";
  EXPECT_TRUE(fshost::setAttributesAt(dir.get(), "A.TXT", dosattr::kHidden | dosattr::kReadOnly, caps));
  EXPECT_EQ(fshost::storedAttributesAt(dir.get(), "A.TXT", caps), dosattr::kHidden | dosattr::kReadOnly);
  EXPECT_EQ(fshost::infoAt(dir.get(), "A.TXT", caps).attributes, dosattr::kHidden | dosattr::kReadOnly);
  EXPECT_FALSE(fshost::setAttributesAt(dir.get(), "OUT.TXT", dosattr::kHidden, caps));  // not through a link
  struct stat st;
  ASSERT_EQ(::stat((outside.path() / "SECRET.TXT").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST_P(FsBeneath, LinksAreFollowedOnlyInsideTheDrive) {
  fshost::HostTree tree(caps);
  ASSERT_TRUE(tree.addDrive('C', fs::canonical(drive.path()), drive.path()));
  tree.refresh(1);
  auto root = tree.root('C');
  auto listing = tree.listing(*root);
  struct Case {
    const char* name;
    fshost::Kind kind;
    bool outside;
  };
  for (Case k : {Case{"REL.TXT", fshost::Kind::File, false}, Case{"ABS", fshost::Kind::Directory, false},
                 Case{"OUT.TXT", fshost::Kind::Missing, true}, Case{"UP", fshost::Kind::Missing, true}}) {
    size_t index = listing->find(k.name);
    ASSERT_NE(index, fshost::Listing::npos) << k.name;
    fshost::Target t = tree.target('C', *root, *listing, index);
    EXPECT_EQ(t.kind, k.kind) << k.name;
    EXPECT_EQ(t.outside, k.outside) << k.name;
  }
  auto abs = tree.child('C', *root, *listing, listing->find("ABS"));
  ASSERT_TRUE(abs);
  EXPECT_EQ(abs->rel, "SUB");
  EXPECT_NE(tree.listing(*abs)->find("IN.TXT"), fshost::Listing::npos);
  EXPECT_FALSE(tree.child('C', *root, *listing, listing->find("UP")));
}

INSTANTIATE_TEST_SUITE_P(Host, FsBeneath, testing::Values(true, false), [](const testing::TestParamInfo<bool>& p) {
  return p.param ? "WhatTheKernelHas" : "Fallbacks";
});

}  // namespace
}  // namespace pc::test
