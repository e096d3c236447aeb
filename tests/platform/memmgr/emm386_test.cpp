#include "platform/memmgr/emm386.h"

#include "tests/platform/memmgr/memmgr_fixture.h"

namespace pc::test {
namespace {

constexpr uint16_t kResident = 0x2800;  // the trapping program's code segment
constexpr uint16_t kTable = 0x0080;     // its dispatch table
constexpr uint16_t kHandler = 0x0100;   // its handler
constexpr uint16_t kCodeArea = 0x0200;  // DI: the area its selectors cover

class Emm386Test : public MemmgrFixture {
 protected:
  void SetUp() override { install({MemoryManagerKind::Emm386, 4, 46}); }

  // INT 2Fh AX=4A15h with the ports in the table; carry on return.
  bool registerPorts(std::vector<uint16_t> ports, uint32_t range = 0x03310330, uint16_t bx = 0) {
    for (size_t i = 0; i < ports.size(); ++i) {
      m.mem().ww(FarPtr(kResident, uint16_t(kTable + 4 * i)), ports[i]);
      m.mem().ww(FarPtr(kResident, uint16_t(kTable + 4 * i + 2)), kHandler);
    }
    Regs r;
    r.ax = 0x4A15;
    r.bx = bx;
    r.cx = uint16_t(ports.size());
    r.ds = kResident;
    r.si = kTable;
    r.edx = range;
    r.di = kCodeArea;
    r.setCf(true);
    m.intr(0x2F, r);
    return r.cf();
  }

  // The handler: records its entry, reads the flag byte at DS:0010 of its code area, does its
  // own access to the port, and passes accesses on when `passOn`.
  void placeHandler() {
    m.placeEntry(FarPtr(kResident, kHandler), [this](Regs& r) {
      entries.push_back(r);
      protectedInside = m.protectedMode();
      flagSeen = m.readByte(r.ds, 0x10);
      ownRead = m.in(r.dx);
      if (r.cl == 0) r.al = 0x42;
      r.setCf(passOn);
    });
  }

  std::vector<Regs> entries;
  bool protectedInside = false, passOn = false;
  uint8_t flagSeen = 0, ownRead = 0;
};

TEST_F(Emm386Test, TheDeviceReportsTheVersionToARequestOfTwo) {
  EXPECT_EQ(ioctlRead("EMMXXXX0", 0x02, 2), (std::vector<uint8_t>{4, 46}));
  EXPECT_FALSE(ioctlRead("EMMXXXX0", 0x01, 2));
  EXPECT_FALSE(ioctlRead("EMMQXXX0", 0x02, 2));
  TearDown();
  manager = installMemoryManager(m, {MemoryManagerKind::Emm386, 0, 0, true});
  EXPECT_EQ(ioctlRead("EMMQXXX0", 0x02, 2), (std::vector<uint8_t>{4, 49}));
  EXPECT_FALSE(ioctlRead("EMMXXXX0", 0x02, 2));
  EXPECT_FALSE(ioctlRead("QEMM386$", 0, 4));
}

TEST_F(Emm386Test, RegistrationsItRefuses) {
  struct Case {
    const char* what;
    std::vector<uint16_t> ports;
    uint32_t range;
    uint16_t bx;
  };
  const Case cases[] = {
      {"no ports", {}, 0x03310330, 0},
      {"seventeen ports", std::vector<uint16_t>(17, 0x330), 0xFFFF0000, 0},
      {"a port outside EDX's range", {0x330, 0x332}, 0x03310330, 0},
      {"the same port twice", {0x330, 0x330}, 0x03310330, 0},
      {"another function", {0x330}, 0x03310330, 1},
  };
  for (const Case& c : cases) EXPECT_TRUE(registerPorts(c.ports, c.range, c.bx)) << c.what;
  EXPECT_FALSE(registerPorts({0x330, 0x331}));
  EXPECT_TRUE(registerPorts({0x331})) << "a port trapped already";
  // Other INT 2Fh calls reach the handler that was there before.
  Regs r;
  r.ax = 0x1600;
  r.setCf(true);
  m.intr(0x2F, r);
  EXPECT_EQ(r.ax, 0x1600);
}

TEST_F(Emm386Test, ATrappedAccessRunsTheHandlerInRingZero) {
  placeHandler();
  m.mem().wb(FarPtr(kResident, 0x10), 0xA7);
  ASSERT_FALSE(registerPorts({0x330, 0x331}));
  EXPECT_EQ(m.in(0x331), 0x42);
  m.out(0x330, 0x90);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(protectedInside);
  EXPECT_FALSE(m.protectedMode());
  EXPECT_EQ(flagSeen, 0xA7);
  EXPECT_EQ(ownRead, 0x60);  // the handler's own access was not trapped
  EXPECT_EQ(entries[0].dx, 0x331);
  EXPECT_EQ(entries[0].cl, 0);
  EXPECT_EQ(entries[1].cl, 0x04);
  EXPECT_EQ(entries[1].al, 0x90);
  EXPECT_EQ(entries[0].ip, kHandler);
  EXPECT_TRUE(device.writes.empty());
  // The selectors: code and data over the program's area, limit DI - 1.
  Machine::ProtectedMode pm(m, Emm386::descriptorTable());
  for (uint16_t sel : {entries[0].cs, entries[0].ds}) {
    SegmentDescriptor d = m.descriptor(sel);
    EXPECT_EQ(d.base, uint32_t(kResident) << 4);
    EXPECT_EQ(d.lastOffset(), kCodeArea - 1u);
  }
  EXPECT_EQ(m.descriptor(entries[0].cs).access, kDescCode);
  EXPECT_EQ(m.descriptor(entries[0].ds).access, kDescDataRw);
  EXPECT_THROW(m.readByte(entries[0].ds, kCodeArea), MachineFault);
}

TEST_F(Emm386Test, CarrySetPassesTheAccessToTheHardware) {
  placeHandler();
  passOn = true;
  ASSERT_FALSE(registerPorts({0x330, 0x331}));
  EXPECT_EQ(m.in(0x331), 0x61);
  m.out(0x330, 0x90);
  EXPECT_EQ(device.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x330, 0x90}}));
}

TEST_F(Emm386Test, AHandlerMakesItsOwnDataDescriptorThroughTheTableAlias) {
  // As a resident program does: scan the table from its top through selector 08h for a free
  // descriptor, fill it in for its data block, and keep its data there.
  constexpr uint32_t kData = 0x31000;
  uint16_t made = 0;
  m.placeEntry(FarPtr(kResident, kHandler), [&](Regs& r) {
    if (!made) {
      uint32_t size = m.readWord(0x08, 0x08) + 1u;  // the alias's own limit
      for (uint32_t off = size - 8; off > 0; off -= 8)
        if (!(m.readByte(0x08, off + 5) & 0x80)) {
          m.writeWord(0x08, off, 0x00FF);
          m.writeWord(0x08, off + 2, uint16_t(kData));
          m.writeByte(0x08, off + 4, uint8_t(kData >> 16));
          m.writeByte(0x08, off + 5, 0x92);
          m.writeByte(0x08, off + 6, 0);
          m.writeByte(0x08, off + 7, 0);
          made = uint16_t(off);
          break;
        }
    }
    uint8_t count = m.readByte(made, 0x00);
    m.writeByte(made, 0x00, uint8_t(count + 1));
    if (r.dx == 0x331 && r.cl) m.readByte(made, 0x100);  // a wild access: past the limit
    r.al = count;
    r.setCf(false);
  });
  ASSERT_FALSE(registerPorts({0x330, 0x331}));
  EXPECT_EQ(m.in(0x330), 0);
  EXPECT_EQ(m.in(0x330), 1);
  EXPECT_EQ(made, Emm386::kTableSize - 8);  // the top descriptor was free
  EXPECT_EQ(m.mem().rb(kData), 2);
  EXPECT_THROW(m.out(0x331, 0), MachineFault);
}

}  // namespace
}  // namespace pc::test
