// Selector addressing in the ring-0 protected-mode context.
#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace pc {
namespace {

constexpr uint32_t kTable = 0x20000;

// Builds a table of eight descriptors at linear 20000h: limit 3Fh means 64 bytes, 8 for each
// entry. The table lies in the machine's own memory, so a test can change a descriptor with an
// ordinary write while the protected-mode context is active.
struct Rig {
  Machine m;
  Rig() {
    // Zeroed entries have the present bit clear, so an access through a selector not filled in
    // below faults.
    m.mem().fill(kTable, 0x40, 0);
    SegmentDescriptor{kTable, 0x3F, kDescDataRw, 0}.write(m.mem(), kTable + 0x08);                 // the table itself
    SegmentDescriptor{0x30000, 0x00FF, kDescDataRw, 0}.write(m.mem(), kTable + 0x10);              // 256 bytes
    // A granular limit counts 4 KiB units and includes the last one, so limit 1 gives a last
    // offset of 1FFFh.
    SegmentDescriptor{0x40000, 0x0001, kDescDataRw, kDescGranular}.write(m.mem(), kTable + 0x18);  // 8 KiB
    // 20h: not present; 28h..38h free
  }
  DescriptorTableRegister gdt() const { return {kTable, 0x3F}; }
};

TEST(Segments, DescriptorsRoundTripAsEightBytes) {
  Memory mem;
  SegmentDescriptor d{0x12345678, 0xABCDE, kDescDataRw, kDescGranular};
  d.write(mem, 0x100);
  // Limit and base are split across the eight bytes: DE BC is limit 15-0, 78 56 34 is base 23-0,
  // 92 is the access byte, 8A is the granularity flag above limit 19-16, and 12 is base 31-24.
  const uint8_t expect[] = {0xDE, 0xBC, 0x78, 0x56, 0x34, 0x92, 0x8A, 0x12};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mem.rb(0x100 + uint32_t(i)), expect[i]) << i;
  SegmentDescriptor back = SegmentDescriptor::read(mem, 0x100);
  EXPECT_EQ(back.base, d.base);
  EXPECT_EQ(back.limit, d.limit);
  EXPECT_EQ(back.lastOffset(), 0xABCDEFFFu);
  EXPECT_TRUE(back.present());
}

TEST(Segments, AccessesGoThroughBaseAndLimit) {
  struct Case {
    uint16_t selector;
    uint32_t offset;
    int size;  // 1, 2 or 4
    bool faults;
    uint32_t linear;
  };
  // The last byte of an access must lie within the limit, not just the first: with limit FFh a
  // word at FEh fits and one at FFh faults. The last row overwrites half of the unused descriptor
  // 38h, so it disturbs no segment that another row needs.
  const Case cases[] = {
      // clang-format off
      {0x10, 0x00, 1, false, 0x30000},   {0x10, 0xFF, 1, false, 0x300FF},  {0x10, 0xFE, 2, false, 0x300FE},
      {0x10, 0xFF, 2, true, 0},          {0x10, 0xFC, 4, false, 0x300FC},  {0x10, 0x100, 1, true, 0},
      {0x18, 0x1FFF, 1, false, 0x41FFF}, {0x18, 0x2000, 1, true, 0},       {0x13, 0x10, 1, false, 0x30010},  // RPL ignored
      {0x20, 0x00, 1, true, 0},          {0x00, 0x00, 1, true, 0},         {0x40, 0x00, 1, true, 0},        // past the table
      // clang-format on
      {0x08, 0x3C, 4, false, kTable + 0x3C},
  };
  Rig rig;
  Machine::ProtectedMode pm(rig.m, rig.gdt());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.selector << ":" << c.offset << " size " << c.size);
    auto write = [&] {
      if (c.size == 1) rig.m.writeByte(c.selector, c.offset, 0xA5);
      if (c.size == 2) rig.m.writeWord(c.selector, c.offset, 0xA5B6);
      if (c.size == 4) rig.m.writeDword(c.selector, c.offset, 0xA5B6C7D8);
    };
    if (c.faults) {
      EXPECT_THROW(write(), MachineFault);
      continue;
    }
    write();
    uint32_t got = c.size == 1   ? rig.m.readByte(c.selector, c.offset)
                   : c.size == 2 ? rig.m.readWord(c.selector, c.offset)
                                 : rig.m.readDword(c.selector, c.offset);
    EXPECT_EQ(got, c.size == 1 ? 0xA5u : c.size == 2 ? 0xA5B6u : 0xA5B6C7D8u);
    // Values are stored low byte first, so the byte at the linear address is the lowest one
    // written, such as B6h of A5B6h.
    EXPECT_EQ(rig.m.mem().rb(c.linear), c.size == 1 ? 0xA5 : c.size == 2 ? 0xB6 : 0xD8);
  }
}

TEST(Segments, ADescriptorMadeThroughTheAliasIsUsableAtOnce) {
  Rig rig;
  Machine::ProtectedMode pm(rig.m, rig.gdt());
  // Fill in the free descriptor 30h through the table's alias, as a trap handler would.
  rig.m.writeWord(0x08, 0x30, 0x000F);  // limit
  rig.m.writeWord(0x08, 0x32, 0x1230);  // base 15-0
  rig.m.writeByte(0x08, 0x34, 0x05);    // base 23-16
  rig.m.writeByte(0x08, 0x35, kDescDataRw);
  rig.m.writeByte(0x08, 0x36, 0);
  rig.m.writeByte(0x08, 0x37, 0);
  rig.m.writeByte(0x30, 0x0F, 0x77);
  // The base put together from its parts is 05h << 16 | 1230h = 51230h; adding offset 0Fh gives
  // 5123Fh.
  EXPECT_EQ(rig.m.mem().rb(0x5123F), 0x77);
  EXPECT_THROW(rig.m.readByte(0x30, 0x10), MachineFault);
}

TEST(Segments, TheContextRunsCodeThroughSelectorsWithInterruptsOff) {
  Rig rig;
  Machine& m = rig.m;
  Regs seen;
  bool ifInside = true;
  m.placeEntry(FarPtr(0x3000, 0x0020), [&](Regs& r) {
    seen = r;
    ifInside = m.interruptsEnabled();
    r.al = m.readByte(r.ds, 0x10);
  });
  m.mem().wb(0x30010, 0x42);
  {
    // The block limits the context's life: its destruction brings back real mode and the interrupt
    // flag, which the checks after the block rely on.
    Machine::ProtectedMode pm(m, rig.gdt());
    EXPECT_TRUE(m.protectedMode());
    Regs r;
    r.ds = 0x10;
    m.farCall(FarPtr(0x10, 0x20), r);  // selector 10h: base 30000h, so 3000:0020
    EXPECT_EQ(r.al, 0x42);
    EXPECT_EQ(seen.cs, 0x10);
    EXPECT_EQ(seen.ip, 0x20);
    EXPECT_THROW(m.intr(0x21, r), MachineFault);
    EXPECT_THROW(m.farCall(FarPtr(0x10, 0xFC), r), MachineFault);  // the stub would cross the limit
  }
  EXPECT_FALSE(ifInside);
  EXPECT_FALSE(m.protectedMode());
  EXPECT_TRUE(m.interruptsEnabled());
  // Back in real mode the same accessors are segment * 16 + offset, wrapping at 64 KiB.
  m.writeWord(0x3000, 0xFFFF, 0x1122);
  // The low byte stays at offset FFFFh, while the high byte wraps to offset 0 of the same segment,
  // 30000h and not 40000h.
  EXPECT_EQ(m.mem().rb(0x3FFFF), 0x22);
  EXPECT_EQ(m.mem().rb(0x30000), 0x11);
}

}  // namespace
}  // namespace pc
