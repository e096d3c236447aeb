// TROVELLE's command line, messages, exit codes, memory report, installation into the device
// chain and unloading, run as DOS runs it.
#include <regex>

#include "cdimage/messages.h"
#include "platform/dos/memory_blocks.h"
#include "platform/machine/hostcall.h"
#include "tests/cdimage/cd_fixture.h"

namespace trovelle::test {
namespace {

// Runs TROVELLE under the emulated DOS and checks both what it prints and what it leaves in
// memory. Tests read console and the exit code first, then follow the chain from the NUL device to
// the driver header and inspect its fields, its PSP and its memory block. A driver stays resident
// after a successful run, so loops that install repeatedly unload it before the next round. The
// expected texts come from the program's own message constants where these exist.
std::string banner() { return text::kBanner; }

class InstallerTest : public CdFixture {
 protected:
  // Only writes the images. Each test boots for itself, because some choose the DOS version or add
  // more files first.
  void SetUp() override {
    writeBytes(host("DATA.ISO"), syntheticImage(40, 40));
    writeBytes(host("HS.ISO"), syntheticImage(30, 30, true));
    // Long enough to have a sector 16, but filled with blanks, so no descriptor is found there.
    writeBytes(host("PLAIN.BIN"), std::vector<uint8_t>(40 * 2048, 0x20));
  }

  // Asks DOS function 48h for FFFFh paragraphs, more than there can be. The call fails and returns
  // the size of the largest free block in BX, in paragraphs.
  uint16_t largestFree() {
    Regs r;
    r.ah = 0x48;
    r.bx = 0xFFFF;
    m.intr(0x21, r);
    return r.bx;
  }
  // The resident part keeps the first 64 bytes of the PSP, four paragraphs, and the driver header
  // follows directly.
  uint16_t residentPsp(FarPtr driver) const { return uint16_t(driver.seg - 4); }
};

TEST_F(InstallerTest, HelpWithoutSwitchesOrWithQuestionMark) {
  boot();
  const std::string help = text::kHelp;
  struct Case {
    const char* tail;
    std::string output;
  } cases[] = {
      {"", banner() + help},   {"DATA.ISO", banner() + help},
      {"/?", banner() + help}, {"-? /F:DATA.ISO", banner() + help},
      {"/Q /?", help},         {"/QQ /?", ""},
  };
  // Help wins over a given image, and /Q takes away only the banner while /QQ silences the help
  // too. The exit code is 0 each time and nothing is installed.
  for (const auto& c : cases) {
    EXPECT_EQ(trovelle(c.tail), 0) << c.tail;
    EXPECT_EQ(console, c.output) << c.tail;
    EXPECT_TRUE(findDriver().isNull()) << c.tail;
  }
}

struct VersionCase {
  uint16_t version;  // major in the low byte
  bool accepted;
};
class DosVersionTest : public InstallerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DosVersionTest, NeedsDos33OrLater) {
  // The version has to be set at boot, before the program asks for it.
  boot(GetParam().version);
  int code = trovelle("/QQ /F:DATA.ISO");
  if (GetParam().accepted) {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(console, "");
    EXPECT_FALSE(findDriver().isNull());
  } else {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(console, "Must be DOS 3.3 or later.\r\n") << "printed even with /QQ";
    EXPECT_TRUE(findDriver().isNull());
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DosVersionTest,
                         ::testing::Values(VersionCase{0x0002, false}, VersionCase{0x1E02, false},
                                           VersionCase{0x0003, false}, VersionCase{0x0903, false},
                                           VersionCase{0x0A03, true}, VersionCase{0x1E03, true},
                                           VersionCase{0x0004, true}, VersionCase{0x1606, true}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so 0x1E03
                           // becomes "Dos3_30".
                           uint16_t v = info.param.version;
                           return "Dos" + std::to_string(v & 0xFF) + "_" + std::to_string(v >> 8);
                         });

TEST_F(InstallerTest, InstallsOneImagePerUnitWithTheirLines) {
  boot();
  EXPECT_EQ(trovelle("/Q /F:DATA.ISO /f:hs.iso"), 0);
  EXPECT_EQ(console, "C:\\DATA.ISO\t: Unit 0\r\nC:\\HS.ISO\t: Unit 1\r\n" + std::string(text::kInstalled));
  FarPtr driver = findDriver();
  ASSERT_FALSE(driver.isNull());
  // Offset 15h of the driver header holds the number of units.
  EXPECT_EQ(m.mem().rb(driver + 0x15), 2) << "number of units";
}

TEST_F(InstallerTest, BadImagesStopTheInstallationUnlessMarked) {
  boot();
  const std::string notInstalled = text::kNotInstalled;
  struct Case {
    const char* tail;
    int code;
    std::string output;
    // Expected unit count, with 0 standing for no driver at all.
    int units;
  } cases[] = {
      {"/Q /F:DATA.ISO /F:MISSING.ISO", 1,
       "C:\\DATA.ISO\t: Unit 0\r\nC:\\MISSING.ISO\t: failed to open\r\n" + notInstalled, 0},
      {"/Q /F:DATA.ISO /F:?MISSING.ISO", 0,
       "C:\\DATA.ISO\t: Unit 0\r\nC:\\MISSING.ISO\t: failed to open\r\n" + std::string(text::kInstalled), 1},
      {"/Q /F:PLAIN.BIN /F:DATA.ISO", 1,
       "C:\\PLAIN.BIN\t: unrecognized image\r\nC:\\DATA.ISO\t: Unit 0\r\n" + notInstalled, 0},
      {"/Q /F:?PLAIN.BIN", 1, "C:\\PLAIN.BIN\t: unrecognized image\r\n" + notInstalled, 0},
      {"/Q", 1, notInstalled, 0},
      {"/Q /F DATA.ISO", 1, notInstalled, 0},
      {"/QQ /F:MISSING.ISO", 1, "", 0},
  };
  // A bad image does not stop the scan: later ones are still listed, and only good ones use up a
  // number. "?" lets the installation go on without the marked image, but with no unit left it
  // fails all the same. "/F" without a colon names no image.
  for (const auto& c : cases) {
    EXPECT_EQ(trovelle(c.tail), c.code) << c.tail;
    EXPECT_EQ(console, c.output) << c.tail;
    FarPtr driver = findDriver();
    EXPECT_EQ(driver.isNull() ? 0 : m.mem().rb(driver + 0x15), c.units) << c.tail;
    if (!driver.isNull()) {
      // Needed only where the case installed something; without a driver /U would return 1.
      ASSERT_EQ(trovelle("/QQ /U"), 0);
    }
  }
}

// Devices open like files; none is an image, and reading CON would wait for a key.
TEST_F(InstallerTest, DevicesAreNoImages) {
  boot();
  // CON is marked with "?", NUL is not, so NUL alone is enough to make the installation fail.
  EXPECT_EQ(trovelle("/Q /F:?CON /F:NUL /F:DATA.ISO"), 1);
  // The pattern leaves open what is printed before the device names and fixes only the verdicts.
  std::regex lines(
      "^[^\r\n]*CON\t: unrecognized image\r\n[^\r\n]*NUL\t: unrecognized image\r\n"
      "C:\\\\DATA.ISO\t: Unit 0\r\n");
  EXPECT_TRUE(std::regex_search(console, lines)) << console;
  EXPECT_TRUE(findDriver().isNull());
}

TEST_F(InstallerTest, ShortFilesAndSizeMismatches) {
  // 32768 bytes are the 16 sectors before the descriptor, of which only 91 bytes follow.
  writeBytes(host("TINY.ISO"), std::vector<uint8_t>(32768 + 91, 0));
  writeBytes(host("LONGER.ISO"), syntheticImage(40, 40, false, 2048));
  writeBytes(host("CUT.ISO"), syntheticImage(40, 50));
  {  // 300,000 sectors and one more of file: sparse on the host
    writeBytes(host("BIG.ISO"), syntheticImage(17, 300000));
    // Growing the file gives 300001 * 2048 = 614402048 bytes without writing them, one sector more
    // than the volume declares.
    fs::resize_file(host("BIG.ISO"), uint64_t(300000) * 2048 + 2048);
  }
  boot();
  const std::string warn = std::string(text::kSizeWarning) + "\r\n";
  struct Case {
    const char* name;
    std::string verdict;
  } cases[] = {
      {"TINY.ISO", "\t: unrecognized image\r\n"}, {"LONGER.ISO", "\t: Unit 0" + warn}, {"CUT.ISO", "\t: Unit 0" + warn},
      {"BIG.ISO", "\t: Unit 0" + warn},           {"HS.ISO", "\t: Unit 0\r\n"},
  };
  for (const auto& c : cases) {
    // The exit code is left unchecked because it differs: TINY.ISO alone leaves no unit, the
    // others install.
    trovelle(std::string("/Q /F:?") + c.name);
    // Compares the first line only, as the closing message depends on the outcome.
    EXPECT_EQ(console.substr(0, console.find('\n') + 1), std::string("C:\\") + c.name + c.verdict);
    if (!findDriver().isNull()) {
      ASSERT_EQ(trovelle("/QQ /U"), 0);
    }
  }
}

TEST_F(InstallerTest, MoreThanTenUnitsAreNumberedOnPastTheDigits) {
  std::string tail = "/Q";
  for (int i = 0; i < 12; ++i) {
    std::string name = "I" + std::to_string(i) + ".ISO";
    writeBytes(host(name), syntheticImage(17, 17));
    tail += " /F:" + name;
  }
  boot();
  ASSERT_EQ(trovelle(tail), 0) << console;
  EXPECT_NE(console.find("C:\\I9.ISO\t: Unit 9\r\n"), std::string::npos);
  // The digit is formed by adding the index to "0": 30h + 10 is 3Ah, a colon, and 11 gives a
  // semicolon.
  EXPECT_NE(console.find("C:\\I10.ISO\t: Unit :\r\n"), std::string::npos) << "\"0\" plus the unit index";
  EXPECT_NE(console.find("C:\\I11.ISO\t: Unit ;\r\n"), std::string::npos);
  EXPECT_EQ(m.mem().rb(findDriver() + 0x15), 12);
}

// Each unit keeps a handle of the program's 20, five of which the standard devices hold.
TEST_F(InstallerTest, HandleTableBoundsTheUnits) {
  std::string tail = "/Q";
  // Sixteen files for the 15 handles left. P is the one too many and carries "?", so its failure
  // to open does not stop the installation.
  for (char name = 'A'; name <= 'P'; ++name) {
    writeBytes(host(std::string(1, name)), syntheticImage(17, 17));
    tail += std::string(" /F:") + (name == 'P' ? "?" : "") + name;
  }
  boot();
  ASSERT_EQ(trovelle(tail), 0) << console;
  // O is the fifteenth unit, index 14, and 30h + 14 is 3Eh, the character ">".
  EXPECT_NE(console.find("C:\\O\t: Unit >\r\n"), std::string::npos) << console;
  EXPECT_NE(console.find("C:\\P\t: failed to open\r\n"), std::string::npos) << console;
  EXPECT_EQ(m.mem().rb(findDriver() + 0x15), 15);
}

TEST_F(InstallerTest, HyphenInsideAnImageNameIsNoSwitch) {
  writeBytes(host("CD-UNIT.ISO"), syntheticImage(20, 20));
  boot();
  // If the "-U" in the name counted as a switch, this run would try to unload instead of
  // installing.
  EXPECT_EQ(trovelle("/Q /F:CD-UNIT.ISO"), 0) << console;
  EXPECT_EQ(console, "C:\\CD-UNIT.ISO\t: Unit 0\r\n" + std::string(text::kInstalled));
}

// The report's figures, and the resident block they describe.
TEST_F(InstallerTest, MemoryReportMatchesWhatStaysResident) {
  boot();
  // One unit and three units, so that the part that grows with the units is checked. The same
  // image may serve several units.
  for (const char* tail : {"/Q /V /F:DATA.ISO", "/Q /V /F:DATA.ISO /F:HS.ISO /F:DATA.ISO"}) {
    ASSERT_EQ(trovelle(tail), 0) << console;
    std::smatch mt;
    std::regex report(
        "\r\nMemory Usage\r\n  Static:  ([ 0-9]{4}) bytes\r\n  Dynamic: ([ 0-9]{4}) bytes\r\n"
        "  SDA:     ([ 0-9]{4}) bytes\r\n  Total:   ([ 0-9]{4}) bytes\r\n");
    ASSERT_TRUE(std::regex_search(console, mt, report)) << console;
    // The figures are padded with blanks to four places, which stoi skips.
    int fixed = std::stoi(mt[1]), dynamic = std::stoi(mt[2]), sda = std::stoi(mt[3]), total = std::stoi(mt[4]);
    FarPtr driver = findDriver();
    int units = m.mem().rb(driver + 0x15);
    EXPECT_EQ(total % 16, 0);
    // Dynamic is what remains of the total, so it includes the padding up to a full paragraph as
    // well as the unit data.
    EXPECT_EQ(dynamic, total - sda - fixed);
    EXPECT_EQ(sda, pc::doslayout::kSdaInDosSize) << "the in-DOS part, rounded up to words";
    EXPECT_EQ(fixed, 64 + 0x36) << "PSP part, header, variables and the two routines' stubs";
    // The fixed part is 64 + 54 = 118 bytes and each unit adds 10. Adding 15 before the division
    // rounds the sum up to whole paragraphs, the unit in which DOS keeps memory.
    EXPECT_EQ(total, (64 + 0x36 + 10 * units + sda + 15) / 16 * 16);
    // A block's header lies in the paragraph just below it, and its size is counted in paragraphs.
    pc::mcb::Header block = pc::mcb::read(m.mem(), uint16_t(residentPsp(driver) - 1));
    EXPECT_EQ(block.owner, residentPsp(driver));
    EXPECT_EQ(block.size * 16, total) << "the figures are what DOS keeps";
    ASSERT_EQ(trovelle("/QQ /U"), 0);
  }
}

TEST_F(InstallerTest, ResidentPartIsLinkedBehindNulInsideThePsp) {
  boot();
  FarPtr nul = nulHeader();
  // The first four bytes of a device header point to the next device. This is the old successor of
  // NUL, which the new driver must point to in turn.
  FarPtr firstBefore = m.mem().rfar(nul);
  ASSERT_EQ(trovelle("/QQ /F:DATA.ISO"), 0);
  FarPtr driver = m.mem().rfar(nul);
  EXPECT_EQ(driver.off, 0);
  EXPECT_EQ(findDriver(), driver);
  EXPECT_EQ(m.mem().rfar(driver), firstBefore);
  // The attribute word C800h marks a character device that supports IOCTL and open/close calls.
  EXPECT_EQ(m.mem().rw(driver + 0x04), 0xC800);
  EXPECT_EQ(m.mem().rw(driver + 0x12), 0);
  EXPECT_EQ(m.mem().rb(driver + 0x14), 0);
  uint16_t psp = residentPsp(driver);
  // A PSP begins with an INT 20h instruction, whose first byte is CDh.
  EXPECT_EQ(m.mem().rb(FarPtr(psp, 0)), 0xCD) << "a PSP four paragraphs below";
  // Offset 2Ch of the PSP holds the environment's segment; zero means there is none any more.
  EXPECT_EQ(m.mem().rw(FarPtr(psp, 0x2C)), 0) << "environment given back";
  // The routines exist only at the new address: the place they were built at holds no code.
  uint16_t builtAt = uint16_t(psp + 0x21);
  EXPECT_FALSE(pc::readStub(m.mem(), FarPtr(builtAt, 0x26).linear()));
  EXPECT_FALSE(pc::readStub(m.mem(), FarPtr(builtAt, 0x2E).linear()));
  EXPECT_TRUE(pc::readStub(m.mem(), FarPtr(driver.seg, 0x26).linear()));
}

TEST_F(InstallerTest, UnloadFreesEverythingAndASecondUnloadFails) {
  boot();
  FarPtr nul = nulHeader();
  // These three values have to be taken before the installation, as they are what unloading must
  // restore.
  FarPtr firstBefore = m.mem().rfar(nul);
  uint16_t freeBefore = largestFree();
  size_t liveBefore = m.hostCalls().liveCount();
  ASSERT_EQ(trovelle("/QQ /F:DATA.ISO /F:HS.ISO"), 0);
  // Kept because findDriver() returns null after the unload, while the freed block's header is
  // still to be read.
  FarPtr driver = findDriver();

  EXPECT_EQ(trovelle("/U"), 0);
  EXPECT_EQ(console, text::kUnloaded) << "/U comes before the banner";
  EXPECT_TRUE(findDriver().isNull());
  EXPECT_EQ(m.mem().rfar(nul), firstBefore);
  EXPECT_EQ(largestFree(), freeBefore) << "its memory is back";
  EXPECT_EQ(m.hostCalls().liveCount(), liveBefore) << "its routines are gone";
  EXPECT_EQ(pc::mcb::read(m.mem(), uint16_t(residentPsp(driver) - 1)).owner, pc::mcb::kOwnerFree);

  EXPECT_EQ(trovelle("/U"), 1);
  EXPECT_EQ(console, text::kCannotUnload);
  // /QQ hides the message, but the exit code still tells of the failure.
  EXPECT_EQ(trovelle("/QQ /U"), 1);
  EXPECT_EQ(console, "");
}

TEST_F(InstallerTest, ImagesCanBeOpenedAgainAfterUnload) {
  boot();
  ASSERT_EQ(trovelle("/QQ /F:DATA.ISO"), 0);
  ASSERT_EQ(trovelle("/QQ /U"), 0);
  // Uses /Q instead of /QQ so that the image's line is printed; numbering starts at 0 again.
  ASSERT_EQ(trovelle("/Q /F:DATA.ISO"), 0);
  EXPECT_EQ(console, "C:\\DATA.ISO\t: Unit 0\r\n" + std::string(text::kInstalled));
}

}  // namespace
}  // namespace trovelle::test
