// The driver's requests, sent straight to the strategy and interrupt routines of an installed
// TROVELLE: unit check, commands, IOCTL input codes and READ LONG with its edge cases.
#include "cdimage/driver.h"
#include "tests/cdimage/cd_fixture.h"

namespace trovelle::test {
namespace {

constexpr uint32_t kSectors = 40;
constexpr uint32_t kLeadOutSectors = 4499;

class RequestTest : public CdFixture {
 protected:
  void SetUp() override {
    image = syntheticImage(kSectors, kSectors);
    writeBytes(host("DATA.ISO"), image);
    writeBytes(host("LONG.ISO"), syntheticImage(kLeadOutSectors, kLeadOutSectors, true));
    boot();
    // The order of the /F: names gives the unit numbers: DATA.ISO with 40 sectors is unit 0,
    // LONG.ISO with 4499 is unit 1.
    ASSERT_EQ(trovelle("/F:DATA.ISO /F:LONG.ISO"), 0) << console;
    driver = findDriver();
    ASSERT_FALSE(driver.isNull());
  }

  // Whether the buffer holds sectors [first, first + count) of unit 0's image.
  ::testing::AssertionResult bufferHolds(uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count * 2048; ++i) {
      // Widening `first` before the multiplication keeps the offset from wrapping; sector 39
      // starts at image byte 79872.
      if (m.mem().rb(kBuffer.linear() + i) != image.at(size_t(first) * 2048 + i))
        return ::testing::AssertionFailure() << "byte " << i << " of the buffer differs";
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<uint8_t> image;
  FarPtr driver;
};

struct StatusCase {
  const char* what;
  uint8_t unit;
  uint8_t command;
  uint16_t status;
};

TEST_F(RequestTest, CommandsAndUnitsGetTheirStatus) {
  // In a status, bit 15 marks an error, bit 8 a finished request, and the low byte is the error
  // code. Both bad units come with commands that succeed on a valid unit, so 0x8101 can only be
  // about the unit.
  const StatusCase cases[] = {
      {"unit equal to the number of units", 2, 13, 0x8101},
      {"unit far out of range", 0xFF, 128, 0x8101},
      {"device open", 0, 13, 0x0100},
      {"device close", 1, 14, 0x0100},
      {"init", 0, 0, 0x8103},
      {"IOCTL output", 0, 12, 0x8103},
      {"seek", 0, 131, 0x8103},
      {"play audio", 0, 132, 0x8103},
      {"input", 0, 4, 0x8103},
  };
  for (const auto& c : cases) {
    newRequest(c.unit, c.command);
    EXPECT_EQ(send(driver), c.status) << c.what;
  }
}

TEST_F(RequestTest, IoctlInputAnswers) {
  struct Answer {
    uint8_t code;
    std::vector<uint8_t> bytes;  // from the control block's second byte on
  };
  // 40 sectors plus 150 frames make 190 frames, or 2 seconds and 40 frames: 0x000228, stored low
  // byte first in the answer to code 10.
  uint32_t leadOut = toRedBook(kSectors);
  const Answer answers[] = {
      {0, {0x00, 0x00, uint8_t(driver.seg), uint8_t(driver.seg >> 8)}},
      {5, {0x00}},
      {6, {0, 0, 0, 0}},
      {7, {0x00, 0x00, 0x08}},
      {8, {kSectors, 0, 0, 0}},
      {9, {0x01}},
      {10, {0, 0, uint8_t(leadOut), uint8_t(leadOut >> 8), uint8_t(leadOut >> 16), 0}},
      {11, {0x00, 0x00, 0x02, 0x00, 0x00, 0x60}},
      {15, std::vector<uint8_t>(10, 0)},
  };
  for (const auto& a : answers) {
    ASSERT_EQ(ioctl(driver, 0, a.code), 0x0100) << "code " << int(a.code);
    for (size_t i = 0; i < a.bytes.size(); ++i)
      EXPECT_EQ(m.mem().rb(kControl + uint16_t(1 + i)), a.bytes[i]) << "code " << int(a.code) << " byte " << i + 1;
  }
  for (uint8_t code : {1, 2, 3, 4, 12, 255}) EXPECT_EQ(ioctl(driver, 0, code), 0x8103) << "code " << int(code);
}

TEST_F(RequestTest, LeadOutOfA4499SectorVolume) {
  // Unit 1 has 4499 sectors; with 150 added that is 4649 frames: one minute (4500), one second
  // (75) and 74 frames.
  ASSERT_EQ(ioctl(driver, 1, 10), 0x0100);
  EXPECT_EQ(m.mem().rb(kControl + 3), 74);  // frame
  EXPECT_EQ(m.mem().rb(kControl + 4), 1);   // second
  EXPECT_EQ(m.mem().rb(kControl + 5), 1);   // minute
  EXPECT_EQ(m.mem().rb(kControl + 6), 0);
  ASSERT_EQ(ioctl(driver, 1, 8), 0x0100);
  EXPECT_EQ(m.mem().rd(kControl + 1), kLeadOutSectors);
}

TEST_F(RequestTest, ReadLongCases) {
  struct ReadCase {
    const char* what;
    uint32_t first;
    uint16_t count;
    uint16_t status;
    uint16_t countAfter;
    uint32_t sectorsChecked;
  };
  // 31 sectors are 63488 bytes; a 32nd would make 65536, one more than 16 bits can count. A read
  // that starts inside the volume but runs past its end fails as a whole, with a count of 0 rather
  // than 1. Sector 0x00200000 times 2048 is exactly 2^32, which a 32-bit product would turn into
  // offset 0, the start of the volume.
  const ReadCase cases[] = {
      {"one sector", 5, 1, 0x0100, 1, 1},
      {"40 sectors are cut to 31", 0, 40, 0x0100, 31, 31},
      {"the last sector", kSectors - 1, 1, 0x0100, 1, 1},
      {"last sector and one past it", kSectors - 1, 2, 0x810B, 0, 0},
      {"past the end", kSectors, 1, 0x8108, 0, 0},
      {"far past the end, cut first", kSectors + 100, 40, 0x8108, 0, 0},
      {"a start whose byte offset overflows 32 bits", 0x00200000, 1, 0x8108, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readLong(driver, 0, c.first, c.count), c.status) << c.what;
    EXPECT_EQ(requestCount(), c.countAfter) << c.what;
    if (c.sectorsChecked) {
      EXPECT_TRUE(bufferHolds(c.first, c.sectorsChecked)) << c.what;
    }
  }
}

TEST_F(RequestTest, ZeroSectorsIsDoneWithoutTouchingTheBuffer) {
  m.mem().fill(kBuffer.linear(), 2048, 0x5A);
  EXPECT_EQ(readLong(driver, 0, 3, 0), 0x0100);
  EXPECT_EQ(requestCount(), 0);
  for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(m.mem().rb(kBuffer.linear() + i), 0x5A);
}

TEST_F(RequestTest, RoutinesLeaveRegistersAndCurrentPspAsTheyWere) {
  Regs before;
  before.eax = 0x11112222;
  before.ebx = 0x33334444;
  before.ecx = 0x55556666;
  before.edx = 0x77778888;
  before.si = 0x1234;
  before.di = 0x5678;
  before.ds = 0x4321;
  before.es = kRequest.seg;
  // ES:BX hands the request's address to the strategy routine. BX is the low half of EBX, so it
  // has to be set after it.
  before.bx = kRequest.off;
  // Carry (bit 0) and interrupt enable (bit 9) go in set, so a routine that returns with either
  // cleared is caught.
  before.flags = 0x0203;
  newRequest(0, 128);
  m.mem().wfar(kRequest + 0x0E, kBuffer);
  m.mem().ww(kRequest + 0x12, 2);
  uint16_t psp = dos->currentPsp();
  Regs r = before;
  // The strategy routine receives the request's address and the interrupt routine carries the
  // request out, so the order is fixed. Both get the same `r`, so a change by either reaches the
  // checks.
  m.farCall(FarPtr(driver.seg, m.mem().rw(driver + 0x06)), r);
  m.farCall(FarPtr(driver.seg, m.mem().rw(driver + 0x08)), r);
  EXPECT_EQ(m.mem().rw(kRequest + 3), 0x0100);
  EXPECT_EQ(r.eax, before.eax);
  EXPECT_EQ(r.ebx, before.ebx);
  EXPECT_EQ(r.ecx, before.ecx);
  EXPECT_EQ(r.edx, before.edx);
  EXPECT_EQ(r.si, before.si);
  EXPECT_EQ(r.di, before.di);
  EXPECT_EQ(r.ds, before.ds);
  EXPECT_EQ(r.flags, before.flags);
  // DOS looks up file handles through the current PSP; one left switched would send the caller's
  // next file calls to another handle table.
  EXPECT_EQ(dos->currentPsp(), psp);
}

// While DOS is busy the driver's own DOS calls must not disturb the interrupted call's state.
// A unit whose handle is invalid makes the calls fail, which sets DOS's last error.
TEST_F(RequestTest, SwappableDataAreaIsKeptWhileDosIsBusy) {
  FarPtr unitHandle = driver + uint16_t(0x36 + 8);
  m.mem().ww(unitHandle, 0x00EE);
  for (uint8_t busy : {0, 1}) {
    // Set anew on each pass, because the failing read on the idle pass replaces it.
    dos->setExtendedError(0x1234);
    setInDos(busy);
    EXPECT_EQ(readLong(driver, 0, 0, 1), 0x810B);
    EXPECT_EQ(m.mem().rb(kSda + pc::sda::kInDos), busy);
    if (busy)
      EXPECT_EQ(dos->extendedError(), 0x1234) << "restored from the save buffer";
    else
      EXPECT_NE(dos->extendedError(), 0x1234) << "nothing to protect when DOS is idle";
  }
  setInDos(0);
}

TEST(RedBook, LeadOutAddresses) {
  EXPECT_EQ(toRedBook(0), 0x000200u);             // 150 frames: second 2
  EXPECT_EQ(toRedBook(4499), 0x01014Au);          // frame 74, second 1, minute 1
  EXPECT_EQ(toRedBook(4350), 0x010000u);          // exactly one minute
  EXPECT_EQ(toRedBook(333000 - 150), 0x4A0000u);  // 74 minutes
  // The last address a byte of minutes holds, and what lies past it (a DVD, a hostile size).
  EXPECT_EQ(toRedBook(256 * 4500 - 151), 0xFF3B4Au);
  // The first value reaches minute 256, which a byte cannot hold, so the result stays at
  // 255:59:74. Adding 150 to 0xFFFFFFFF in 32 bits wraps to 149, which would give a small address
  // instead.
  for (uint32_t beyond : {256u * 4500 - 150, 2400000u, 0xFFFFFFFFu}) EXPECT_EQ(toRedBook(beyond), 0xFF3B4Au) << beyond;
}

}  // namespace
}  // namespace trovelle::test
