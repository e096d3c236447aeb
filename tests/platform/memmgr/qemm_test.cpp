/*
 * Checks the memory manager from the side of a program that traps ports. The tests read the API's
 * far entry from the device QEMM386$, call it with a function number in AX, install a callback and
 * choose the ports to trap. The callback's carry flag then decides whether an access goes on to
 * the recording device. The entry must be stored in api_ before any API call, and setting the
 * callback is one.
 */
#include "platform/memmgr/qemm.h"

#include "tests/platform/memmgr/memmgr_fixture.h"

namespace pc::test {
namespace {

class QemmTest : public MemmgrFixture {
 protected:
  void SetUp() override { install({MemoryManagerKind::Qemm, 7, 3}); }

  // Bytes 0-1 hold the offset and bytes 2-3 the segment, low byte first. A failed or short read
  // records a test failure and gives a null pointer.
  FarPtr apiEntry() {
    auto bytes = ioctlRead("QEMM386$", 0, 4);
    EXPECT_TRUE(bytes && bytes->size() == 4);
    if (!bytes || bytes->size() != 4) return FarPtr();
    return FarPtr(uint16_t((*bytes)[2] | (*bytes)[3] << 8), uint16_t((*bytes)[0] | (*bytes)[1] << 8));
  }
  Regs api(Regs r) {
    m.farCall(api_, r);
    return r;
  }
  Regs api(uint16_t ax, uint16_t dx = 0, uint8_t bl = 0) {
    Regs r;
    r.ax = ax;
    r.dx = dx;
    r.bl = bl;
    return api(r);
  }

  // A callback at 3000:0000 that records its entry and answers reads with `answer`, carry
  // set when `passOn`.
  void setCallback() {
    m.placeEntry(FarPtr(0x3000, 0), [this](Regs& r) {
      entries.push_back(r);
      ifInside = m.interruptsEnabled();
      // CL is 0 for a read and 04h for a write. On a write AL already holds the value going out,
      // so it is left alone.
      if (r.cl == 0) r.al = answer;
      r.setCf(passOn);
    });
    Regs r;
    r.ax = 0x1A07;
    r.es = 0x3000;
    r.di = 0;
    EXPECT_FALSE(api(r).cf());
  }

  FarPtr api_;
  std::vector<Regs> entries;
  bool ifInside = true;
  uint8_t answer = 0x42;
  bool passOn = false;
};

TEST_F(QemmTest, TheDeviceGivesTheApiEntryAndTheApiItsVersionAndCallback) {
  api_ = apiEntry();
  ASSERT_FALSE(api_.isNull());
  EXPECT_EQ(api(0x0300).bx, 0x0703);
  Regs own = api(0x1A06);
  EXPECT_FALSE(own.cf());
  EXPECT_EQ(FarPtr(own.es, own.di), static_cast<Qemm&>(*manager).ownCallback());
  Regs bad = api(0x1A55);
  EXPECT_TRUE(bad.cf());
  EXPECT_EQ(bad.ah, 0x01);
  EXPECT_FALSE(ioctlRead("QEMM386$", 0, 2));  // too short for the entry
}

TEST_F(QemmTest, TrappedAccessesEnterTheCallbackOthersReachTheHardware) {
  api_ = apiEntry();
  setCallback();
  EXPECT_FALSE(api(0x1A09, 0x331).cf());
  EXPECT_EQ(m.in(0x331), 0x42);
  m.out(0x331, 0x3F);
  EXPECT_EQ(m.in(0x330), 0x60);  // not trapped
  m.out(0x330, 0x90);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].dx, 0x331);
  EXPECT_EQ(entries[0].cl, 0x00);
  EXPECT_EQ(entries[1].cl, 0x04);
  EXPECT_EQ(entries[1].al, 0x3F);
  EXPECT_FALSE(ifInside);
  EXPECT_TRUE(m.interruptsEnabled());
  EXPECT_EQ(device.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x330, 0x90}}));
  // This is the read of 330h; the callback answered the one of 331h, so the device never saw it.
  EXPECT_EQ(device.reads, 1);
  // Untrapped I/O passes the trap.
  EXPECT_EQ(api(0x1A00, 0x331).bl, 0x61);
  api(0x1A01, 0x331, 0xFF);
  EXPECT_EQ(device.writes.back(), (std::pair<uint16_t, uint8_t>{0x331, 0xFF}));
  EXPECT_EQ(entries.size(), 2u);
  // Carry set from the callback: QEMM carries out the access itself.
  passOn = true;
  // The device's value, 30h + 31h = 61h, replaces the 42h that the callback left in AL.
  EXPECT_EQ(m.in(0x331), 0x61);
  m.out(0x331, 0x01);
  EXPECT_EQ(device.writes.back(), (std::pair<uint16_t, uint8_t>{0x331, 0x01}));
  // No longer trapped.
  api(0x1A0A, 0x331);
  // The two passed-on accesses above brought the entries to four, and this read must add none.
  m.in(0x331);
  EXPECT_EQ(entries.size(), 4u);
}

TEST_F(QemmTest, ACallbackChainsToTheOneItReplaced) {
  api_ = apiEntry();
  // The old callback has to be fetched before function 1A07h puts the new one in its place.
  Regs previous = api(0x1A06);
  FarPtr chained(previous.es, previous.di);
  m.placeEntry(FarPtr(0x3000, 0), [&](Regs& r) {
    if (r.dx != 0x330) return m.farCall(chained, r);
    r.al = 0x99;
    r.setCf(false);
  });
  Regs set;
  set.ax = 0x1A07;
  set.es = 0x3000;
  api(set);
  api(0x1A09, 0x330);
  api(0x1A09, 0x331);
  EXPECT_EQ(m.in(0x330), 0x99);
  EXPECT_EQ(m.in(0x331), 0x61);  // the callback it chained to passed it to the hardware
  m.out(0x331, 0x77);
  EXPECT_EQ(device.writes.back(), (std::pair<uint16_t, uint8_t>{0x331, 0x77}));
}

}  // namespace
}  // namespace pc::test
