// CDREAD's command line, its errors and its handling of damaged volumes.
#include <functional>

#include "tests/cdimage/image_builder.h"

namespace trovelle::test {
namespace {

// Runs CDREAD against a small High Sierra volume and checks its exit code and console text. SetUp
// writes the image into the emulated C: drive and boots DOS. A test then installs the driver with
// trovelle() and only afterwards calls cdread(), which needs the device in place. console holds
// the output of the latest program alone, so it has to be checked before the next run. Tests on
// unusable or damaged volumes write an image of their own and install that instead.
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
  // One image gives one unit, number 0, which is what makes /U:1 below a driver error instead of a
  // valid choice.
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
    // rfind with position 0 can match only at the start, so the long usage text is recognised by
    // its first words.
    EXPECT_EQ(console.rfind(c.message, 0), 0u) << c.tail << "\n" << console;
  }
}

TEST_F(CdreadTest, DestinationStaysOnItsDrive) {
  ASSERT_EQ(trovelle("/QQ /F:HS.ISO"), 0);
  EXPECT_EQ(cdread("/D:TROV-ELL COPY \\TOP.TXT C:\\..\\..\\OUT.TXT"), 0) << console;
  // This is the host directory above the one that serves as C:, where the file would land if the
  // two ".." were passed on to the host.
  EXPECT_FALSE(fs::exists(c.path().parent_path() / "OUT.TXT"));
  EXPECT_EQ(readBytes(host("OUT.TXT")), files["\\TOP.TXT"]) << "\"..\" at the root stays at the root";
}

TEST_F(CdreadTest, SwitchesAnywhereAndAnyCase) {
  // The same image twice yields units 0 and 1, so /u:1 below has a unit to select.
  ASSERT_EQ(trovelle("/QQ /F:HS.ISO /F:HS.ISO"), 0);
  ASSERT_EQ(cdread("copy /u:1 \\a\\inner.txt /d:trov-ell C:\\X.TXT"), 0) << console;
  EXPECT_EQ(readBytes(host("X.TXT")), files["\\A\\INNER.TXT"]);
}

TEST_F(CdreadTest, VolumeWithoutUsableDescriptor) {
  writeBytes(host("RAW.ISO"), syntheticImage(20, 20));  // "CD001" but no root directory record
  ASSERT_EQ(trovelle("/QQ /F:RAW.ISO"), 0);
  EXPECT_EQ(cdread("/D:TROV-ELL TREE"), 4);
  EXPECT_EQ(console, "CDREAD: no ISO 9660 or High Sierra volume\r\n");
  // INFO prints what the driver tells it before it looks for a volume, so the run ends with 4 and
  // still has the figures in its output.
  EXPECT_EQ(cdread("/D:TROV-ELL INFO"), 4) << "the driver's figures come first";
  EXPECT_EQ(console.rfind("Device TROV-ELL, unit 0\r\nVolume size: 20 sectors\r\n", 0), 0u) << console;
}

// Damaged directory structures stop TREE with a message instead of sending it round for ever
// or reading any part of the volume twice: a directory that points back at the root, one that
// overlaps another directory, one beyond the volume's end.
TEST_F(CdreadTest, DamagedDirectoriesAreReportedNotFollowed) {
  // Changes only the low-byte-first copy of a field that the image stores in both byte orders; the
  // other copy keeps its old value.
  auto le32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  };
  // The image: descriptor at 16, root directory at 18, \A at 19, then the files' data.
  const struct Case {
    const char* what;
    // In a record, offset 2 is the extent and offset 10 the size; the root's own record sits at
    // pvd + 180. A root of 2 * 2048 bytes covers sectors 18 and 19, and a volume size of 19 at pvd
    // + 88 ends the volume at sector 18, just before \A.
    std::function<void(uint8_t* pvd, uint8_t* recordOfA)> damage;
  } cases[] = {
      {"a loop back to the root", [&](uint8_t*, uint8_t* a) { le32(a + 2, 18); }},
      {"the root taking in \\A's sector", [&](uint8_t* pvd, uint8_t*) { le32(pvd + 180 + 10, 2 * 2048); }},
      {"\\A beyond the volume's end", [&](uint8_t* pvd, uint8_t*) { le32(pvd + 88, 19); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> img = HighSierraImage::build(files);
    uint8_t* root = img.data() + 18 * 2048;
    uint8_t* recordOfA = nullptr;
    // Byte 0 of a record is its length and a zero ends the list. The root's own and parent records
    // also have one-byte names, but these are 0 and 1, never 'A'.
    for (size_t pos = 0; root[pos] != 0; pos += root[pos])
      if (root[pos + 32] == 1 && root[pos + 33] == 'A') recordOfA = root + pos;
    ASSERT_TRUE(recordOfA);
    c.damage(img.data() + 16 * 2048, recordOfA);
    writeBytes(host("BAD.ISO"), img);
    ASSERT_EQ(trovelle("/QQ /F:BAD.ISO"), 0) << c.what;
    EXPECT_EQ(cdread("/D:TROV-ELL TREE"), 4) << c.what;
    EXPECT_NE(console.find("CDREAD: damaged directory\r\n"), std::string::npos) << c.what << "\n" << console;
    // The two searches also agree when the name is absent, so a TREE that stops before \A passes
    // as well.
    EXPECT_EQ(console.find("INNER.TXT"), console.rfind("INNER.TXT")) << c.what << ": listed twice\n" << console;
    // Unloading lets the next case install its own BAD.ISO as unit 0.
    ASSERT_EQ(trovelle("/QQ /U"), 0);
  }
}

}  // namespace
}  // namespace trovelle::test
