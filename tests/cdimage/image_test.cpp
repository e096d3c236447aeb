// Real images, made at test time from trees the test writes, read back file by file through
// TROVELLE and CDREAD and compared with their sources.
#include <sstream>

#include "cdimage/driver.h"
#include "tests/cdimage/image_builder.h"

namespace trovelle::test {
namespace {

// Runs the same checks on one file tree packed in three ways, by two external tools and by the
// High Sierra builder. SetUp puts the image on C: as CD.ISO and boots; each test then installs it
// and compares CDREAD's listings, copies and raw sectors with the tree or with the image file on
// the host. The tree member is therefore the reference for names, sizes and contents.
enum class Source { Genisoimage, Xorriso, HighSierra };

// The name serves three purposes: the command to run, the skip message and the suffix of the
// test's name.
std::string sourceName(Source s) {
  switch (s) {
    case Source::Genisoimage: return "genisoimage";
    case Source::Xorriso: return "xorriso";
    case Source::HighSierra: return "HighSierra";
  }
  return "";
}

class ImageTest : public CdFixture, public ::testing::WithParamInterface<Source> {
 protected:
  void SetUp() override {
    tree = sampleTree();
    Source s = GetParam();
    if (s == Source::HighSierra) {
      writeBytes(host("CD.ISO"), HighSierraImage::build(tree, {"\\EMPTYDIR"}));
    } else {
      // The skip returns from SetUp before boot(), and the test body does not run, so a host
      // without the tool reports no failure.
      if (!haveTool(sourceName(s))) GTEST_SKIP() << sourceName(s) << " is not installed";
      writeTree(scratch.path() / "tree", tree);
      ASSERT_TRUE(makeIso(sourceName(s), scratch.path() / "tree", host("CD.ISO")));
    }
    // COPY and READ do not create directories, so the target has to exist beforehand.
    fs::create_directories(host("OUT"));
    boot();
  }

  // A failed ASSERT leaves only this helper; the calling test carries on.
  void install(const std::string& image = "CD.ISO") { ASSERT_EQ(trovelle("/QQ /F:" + image), 0); }

  // "\PATH size" lines of CDREAD TREE.
  std::map<std::string, size_t> treeListing() {
    // Parses what the last cdread left in console, so it must be called before another program
    // runs.
    std::map<std::string, size_t> listing;
    std::istringstream in(console);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The size follows the last blank: "\NOEXT 3000" splits into "\NOEXT" and 3000.
      size_t blank = line.rfind(' ');
      if (blank == std::string::npos) {
        // ASSERT macros need a void function, so a bad line is recorded as a failure and skipped.
        ADD_FAILURE() << "odd line: " << line;
        continue;
      }
      listing[line.substr(0, blank)] = std::stoul(line.substr(blank + 1));
    }
    return listing;
  }

  TempDir scratch;
  FileTree tree;
};

TEST_P(ImageTest, TreeListsEveryFileWithItsSize) {
  install();
  ASSERT_EQ(cdread("/D:TROV-ELL TREE"), 0) << console;
  std::map<std::string, size_t> expected;
  // Only files are expected, so the comparison also shows that TREE prints no line for \EMPTYDIR
  // or any other directory.
  for (const auto& [path, data] : tree) expected[path] = data.size();
  EXPECT_EQ(treeListing(), expected);
}

TEST_P(ImageTest, EveryFileCopiesBackUnchanged) {
  install();
  int n = 0;
  for (const auto& [path, data] : tree) {
    // Numbered targets keep the copies apart and their names short. n has already moved on when
    // the copy is read back, hence n - 1 below.
    std::string dest = "C:\\OUT\\F" + std::to_string(n++);
    ASSERT_EQ(cdread("/D:TROV-ELL COPY " + path + " " + dest), 0) << path << ": " << console;
    EXPECT_EQ(console, std::to_string(data.size()) + " bytes copied\r\n");
    EXPECT_EQ(readBytes(host("OUT") / ("F" + std::to_string(n - 1))), data) << path;
  }
}

TEST_P(ImageTest, DirectoryListing) {
  install();
  ASSERT_EQ(cdread("/d:trov-ell dir \\a\\b"), 0) << console;
  EXPECT_EQ(console, "C                 <DIR>\r\nEMPTY2.DAT            0\r\n");
  ASSERT_EQ(cdread("/D:TROV-ELL DIR \\EMPTYDIR"), 0) << console;
  // The directory holds only the records for itself and its parent, which DIR leaves out; an empty
  // listing is still a success.
  EXPECT_EQ(console, "");
  ASSERT_EQ(cdread("/D:TROV-ELL DIR"), 0) << console;
  EXPECT_NE(console.find("BIG.BIN          190587\r\n"), std::string::npos) << console;
  EXPECT_NE(console.find("MANY              <DIR>\r\n"), std::string::npos) << console;
  EXPECT_NE(console.find("NOEXT              3000\r\n"), std::string::npos) << console;
}

TEST_P(ImageTest, RawSectorsMatchTheImage) {
  install();
  std::vector<uint8_t> image = readBytes(host("CD.ISO"));
  uint32_t sectors = uint32_t(image.size() / 2048);
  // Covers the whole image, including the sectors before the descriptors and any that belong to no
  // file.
  ASSERT_EQ(cdread("/D:TROV-ELL READ 0 " + std::to_string(sectors) + " C:\\OUT\\RAW"), 0) << console;
  EXPECT_EQ(console, std::to_string(sectors) + " sectors read\r\n");
  EXPECT_EQ(readBytes(host("OUT") / "RAW"), image);
  EXPECT_EQ(cdread("/D:TROV-ELL READ 0 " + std::to_string(sectors) + " NUL"), 0) << console;
}

TEST_P(ImageTest, InfoDescribesTheUnit) {
  install();
  ASSERT_EQ(cdread("/D:TROV-ELL INFO"), 0) << console;
  // The volume size is taken from the file's length, which works because the image fills its file
  // exactly.
  uint32_t sectors = uint32_t(fs::file_size(host("CD.ISO")) / 2048);
  // The position is packed into one number: frame in the low byte, second in the next, minute in
  // the third.
  uint32_t leadOut = toRedBook(sectors);
  std::ostringstream want;
  want << "Device TROV-ELL, unit 0\r\n"
       << "Volume size: " << sectors << " sectors\r\n"
       << "Sector size: 2048 bytes, read mode 0\r\n"
       << "Device status: 00000000h\r\n"
       << "Lead-out: frame " << (leadOut & 0xFF) << ", second " << ((leadOut >> 8) & 0xFF) << ", minute "
       << ((leadOut >> 16) & 0xFF) << "\r\n"
       << "Media changed: 1\r\n"
       << "Format: " << (GetParam() == Source::HighSierra ? "High Sierra" : "ISO 9660") << "\r\n"
       << "Volume label: " << (GetParam() == Source::HighSierra ? "HSVOL" : "TESTVOL") << "\r\n";
  EXPECT_EQ(console, want.str());
}

// A longer file still installs and reads; a cut one fails where its data is missing, and
// CDREAD reports the driver's status.
TEST_P(ImageTest, ImagesWhoseFileSizeDiffersFromTheVolume) {
  std::vector<uint8_t> image = readBytes(host("CD.ISO"));
  std::vector<uint8_t> longer = image;
  // Adds two whole sectors behind the volume's end.
  longer.resize(image.size() + 4096, 0xAB);
  writeBytes(host("LONGER.ISO"), longer);
  // Removes the last 40 sectors and 1000 bytes of the one before, so the file ends inside a sector
  // with 1048 of its bytes left.
  std::vector<uint8_t> cut(image.begin(), image.end() - 2048 * 40 - 1000);
  writeBytes(host("CUT.ISO"), cut);
  ASSERT_EQ(trovelle("/Q /F:LONGER.ISO /F:CUT.ISO"), 0);
  EXPECT_NE(console.find("C:\\LONGER.ISO\t: Unit 0 (warning: file size differs from volume size)\r\n"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("C:\\CUT.ISO\t: Unit 1 (warning: file size differs from volume size)\r\n"), std::string::npos);

  ASSERT_EQ(cdread("/D:TROV-ELL TREE"), 0) << console;
  ASSERT_EQ(cdread("/D:TROV-ELL COPY \\BIG.BIN C:\\OUT\\BIG"), 0) << console;
  EXPECT_EQ(readBytes(host("OUT") / "BIG"), tree["\\BIG.BIN"]);

  uint32_t sectors = uint32_t(image.size() / 2048);
  // The range lies within the volume the descriptor declares, but the file behind it ends too
  // early: status 810Bh.
  EXPECT_EQ(cdread("/D:TROV-ELL /U:1 READ 0 " + std::to_string(sectors) + " NUL"), 3);
  EXPECT_NE(console.find("CDREAD: driver error, status 810Bh\r\n"), std::string::npos) << console;
  // Sectors count from 0, so this number is the first one past the volume and gives another
  // status, 8108h.
  EXPECT_EQ(cdread("/D:TROV-ELL /U:1 READ " + std::to_string(sectors) + " 1 NUL"), 3);
  EXPECT_EQ(console, "CDREAD: driver error, status 8108h\r\n");
  // Two images were installed as units 0 and 1, so unit 2 is unknown.
  EXPECT_EQ(cdread("/D:TROV-ELL /U:2 INFO"), 3);
  EXPECT_EQ(console, "CDREAD: driver error, status 8101h\r\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, ImageTest,
                         ::testing::Values(Source::Genisoimage, Source::Xorriso, Source::HighSierra),
                         [](const auto& info) { return sourceName(info.param); });

}  // namespace
}  // namespace trovelle::test
