// CDREAD's command line, its errors and its handling of damaged volumes.
#include "tests/cdimage/image_builder.h"

namespace trovelle::test {
namespace {

class CdreadTest : public CdFixture {
 protected:
  void SetUp() override {
    files["\\A\\INNER.TXT"] = {'x'};
    files["\\TOP.TXT"] = {'y', 'z'};
    writeBytes(host("HS.ISO"), HighSierraImage::build(files));
    boot();
  }
  FileTree files;
};

TEST_F(CdreadTest, CommandLineAndLookupErrors) {
  ASSERT_EQ(trovelle("/QQ /F:HS.ISO"), 0);
  struct Case {
    const char* tail;
    int code;
    const char* message;  // the start of the output
  } cases[] = {
      {"", 1, "Usage: CDREAD"},
      {"INFO", 1, "Usage: CDREAD"},
      {"/D:TROV-ELL", 1, "Usage: CDREAD"},
      {"/D:TROV-ELL FORMAT", 1, "Usage: CDREAD"},
      {"/D:TROV-ELL TREE EXTRA", 1, "Usage: CDREAD"},
      {"/D:TROV-ELL /U:256 INFO", 1, "Usage: CDREAD"},
      {"/D:TROV-ELL READ 0 x NUL", 1, "Usage: CDREAD"},
      {"/D:TROV-ELL READ 0 99999999999 NUL", 1, "Usage: CDREAD"},
      {"/D:NOSUCH INFO", 2, "CDREAD: device NOSUCH not found\r\n"},
      {"/D:NUL INFO", 2, "CDREAD: device NUL not found\r\n"},
      {"/D:CON INFO", 2, "CDREAD: device CON not found\r\n"},
      {"/D:C:\\HS.ISO INFO", 2, "CDREAD: device C:\\HS.ISO not found\r\n"},
      {"/D:TROV-ELL /U:1 TREE", 3, "CDREAD: driver error, status 8101h\r\n"},
      {"/D:TROV-ELL DIR \\NONE", 4, "CDREAD: \\NONE: not found\r\n"},
      {"/D:TROV-ELL DIR \\TOP.TXT\\X", 4, "CDREAD: \\TOP.TXT\\X: not found\r\n"},
      {"/D:TROV-ELL DIR \\TOP.TXT", 4, "CDREAD: \\TOP.TXT: not a directory\r\n"},
      {"/D:TROV-ELL COPY \\A C:\\OUT", 4, "CDREAD: \\A: is a directory\r\n"},
      {"/D:TROV-ELL COPY \\TOP.TXT C:\\NODIR\\OUT", 5, "CDREAD: cannot create C:\\NODIR\\OUT\r\n"},
      {"/D:TROV-ELL COPY \\TOP.TXT Q:\\OUT", 5, "CDREAD: cannot create Q:\\OUT\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cdread(c.tail), c.code) << c.tail;
    EXPECT_EQ(console.rfind(c.message, 0), 0u) << c.tail << "\n" << console;
  }
}

TEST_F(CdreadTest, DestinationStaysOnItsDrive) {
  ASSERT_EQ(trovelle("/QQ /F:HS.ISO"), 0);
  EXPECT_EQ(cdread("/D:TROV-ELL COPY \\TOP.TXT C:\\..\\..\\OUT.TXT"), 0) << console;
  EXPECT_FALSE(fs::exists(c.path().parent_path() / "OUT.TXT"));
  EXPECT_EQ(readBytes(host("OUT.TXT")), files["\\TOP.TXT"]) << "\"..\" at the root stays at the root";
}

TEST_F(CdreadTest, SwitchesAnywhereAndAnyCase) {
  ASSERT_EQ(trovelle("/QQ /F:HS.ISO /F:HS.ISO"), 0);
  ASSERT_EQ(cdread("copy /u:1 \\a\\inner.txt /d:trov-ell C:\\X.TXT"), 0) << console;
  EXPECT_EQ(readBytes(host("X.TXT")), files["\\A\\INNER.TXT"]);
}

TEST_F(CdreadTest, VolumeWithoutUsableDescriptor) {
  writeBytes(host("RAW.ISO"), syntheticImage(20, 20));  // "CD001" but no root directory record
  ASSERT_EQ(trovelle("/QQ /F:RAW.ISO"), 0);
  EXPECT_EQ(cdread("/D:TROV-ELL TREE"), 4);
  EXPECT_EQ(console, "CDREAD: no ISO 9660 or High Sierra volume\r\n");
  EXPECT_EQ(cdread("/D:TROV-ELL INFO"), 4) << "the driver's figures come first";
  EXPECT_EQ(console.rfind("Device TROV-ELL, unit 0\r\nVolume size: 20 sectors\r\n", 0), 0u) << console;
}

// A directory whose record points back at the root must not send TREE round for ever.
TEST_F(CdreadTest, DirectoryLoopIsReportedNotFollowed) {
  std::vector<uint8_t> img = HighSierraImage::build(files);
  uint8_t* root = img.data() + 18 * 2048;
  size_t pos = 0;
  bool patched = false;
  while (root[pos] != 0) {
    if (root[pos + 32] == 1 && root[pos + 33] == 'A') {
      for (int i = 0; i < 4; ++i) root[pos + 2 + i] = uint8_t(18 >> (8 * i));  // extent := the root's
      patched = true;
    }
    pos += root[pos];
  }
  ASSERT_TRUE(patched);
  writeBytes(host("LOOP.ISO"), img);
  ASSERT_EQ(trovelle("/QQ /F:LOOP.ISO"), 0);
  EXPECT_EQ(cdread("/D:TROV-ELL TREE"), 4);
  EXPECT_NE(console.find("CDREAD: damaged directory\r\n"), std::string::npos) << console;
}

}  // namespace
}  // namespace trovelle::test
