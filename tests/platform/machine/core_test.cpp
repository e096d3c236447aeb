// The machine core by table: the 8259s' end-of-interrupt commands, status-register select,
// re-initialisation and the cascade; port attachment; host-call ownership; memory bounds; the
// call-depth limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {
namespace {

// A controller with these lines requested and then acknowledged (in service).
Pic8259 inService(std::initializer_list<int> lines) {
  // The vector base plays no part in the tests that use this helper, which look at the ISR only.
  Pic8259 pic(0x08);
  for (int line : lines) {
    // Each line is latched first and then moved to the ISR by number, so several can be in service
    // together: {1, 3, 6} gives 0x02 + 0x08 + 0x40 = 0x4A.
    pic.raise(line);
    pic.acknowledge(line);
  }
  return pic;
}

TEST(Pic8259Test, EndOfInterruptCommands) {
  struct Case {
    const char* what;
    std::initializer_list<int> serving;
    uint8_t command;  // OCW2 to the command port
    uint8_t isrAfter;
  };
  const Case cases[] = {
      {"non-specific: the highest-priority line", {1, 3, 6}, 0x20, 0x48},
      {"non-specific with one line", {5}, 0x20, 0x00},
      {"non-specific with none in service", {}, 0x20, 0x00},
      {"specific: that line only", {1, 3, 6}, 0x63, 0x42},
      {"specific: a lower-priority line first", {1, 3, 6}, 0x66, 0x0A},
      {"specific for a line not in service", {1, 3}, 0x65, 0x0A},
      {"the no-operation command leaves the ISR", {1, 3}, 0x40, 0x0A},
  };
  for (const Case& c : cases) {
    Pic8259 pic = inService(c.serving);
    // The first argument of in and out picks the port: false is the command port, true the data
    // port.
    pic.out(false, c.command);
    EXPECT_EQ(pic.isr(), c.isrAfter) << c.what;
  }
}

TEST(Pic8259Test, StatusRegisterSelect) {
  // IRR holds lines 0 and 4 (line 4 latched again after service), ISR line 4.
  struct Case {
    const char* what;
    // Sent in order to the command port before the read; an empty list checks the default choice.
    std::vector<uint8_t> ocw3;
    uint8_t read;
  };
  const Case cases[] = {
      {"the IRR after initialisation", {}, 0x11},
      {"OCW3 read ISR", {0x0B}, 0x10},
      {"OCW3 read IRR", {0x0B, 0x0A}, 0x11},
      {"OCW3 without RR keeps the choice", {0x0B, 0x08}, 0x10},
      {"OCW3 with RR and no RIS selects the IRR", {0x0B, 0x0A, 0x08}, 0x11},
  };
  for (const Case& c : cases) {
    Pic8259 pic(0x08);
    pic.raise(4);
    pic.acknowledge(4);
    pic.raise(4);
    pic.raise(0);
    for (uint8_t v : c.ocw3) pic.out(false, v);
    EXPECT_EQ(pic.in(false), c.read) << c.what;
    // The selection applies to the command port only; no mask was written, so the data port gives
    // 0 whatever OCW3 chose.
    EXPECT_EQ(pic.in(true), 0x00) << c.what << ": the data port reads the mask";
  }
}

TEST(Pic8259Test, ReinitialisationClearsTheStateAndTakesTheNewBase) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;  // after ICW1 on the command port
    uint8_t icw1;
    uint8_t base, mask;
  };
  // Bit 0 of ICW1 announces an ICW4. With 0x11 the mask is the fourth data write, with 0x10
  // already the third. The base keeps only the upper five bits of ICW2, so 0x0F gives 0x08.
  const Case cases[] = {
      {"ICW2, ICW3, ICW4, then a mask", {0x50, 0x04, 0x01, 0xFE}, 0x11, 0x50, 0xFE},
      {"without ICW4 the third write is the mask", {0x68, 0x02, 0xF0}, 0x10, 0x68, 0xF0},
      {"the low bits of ICW2 are not the base's", {0x0F, 0x04, 0x01}, 0x11, 0x08, 0x00},
      {"an unfinished sequence masks nothing yet", {0x40}, 0x11, 0x40, 0x00},
  };
  for (const Case& c : cases) {
    Pic8259 pic(0x08);
    // Every piece of state gets a value other than its reset value first, so that a part the
    // re-initialisation left alone would show up below.
    pic.out(true, 0xAA);  // a mask, a request in service and one waiting, ISR selected
    pic.raise(3);
    pic.acknowledge(3);
    pic.raise(5);
    pic.out(false, 0x0B);
    pic.out(false, c.icw1);
    // Checked before any data write: ICW1 alone must clear both registers.
    EXPECT_EQ(pic.irr(), 0) << c.what;
    EXPECT_EQ(pic.isr(), 0) << c.what;
    for (uint8_t v : c.data) pic.out(true, v);
    EXPECT_EQ(pic.vectorBase(), c.base) << c.what;
    // In the cases that write no mask, the 0x00 expected here shows that the old 0xAA is gone as
    // well.
    EXPECT_EQ(pic.imr(), c.mask) << c.what;
    // Only the IRR can hold this new request. Were the ISR still selected from the 0x0B above, the
    // read would give 0x00 instead of 0x02.
    pic.raise(1);
    EXPECT_EQ(pic.in(false), 0x02) << c.what << ": reads the IRR again";
  }
}

TEST(InterruptControllersTest, MaskedSlaveLineWaitsLatched) {
  struct Case {
    const char* what;
    uint8_t masterMask, slaveMask;
    std::optional<uint8_t> delivered;
  };
  const Case cases[] = {
      {"open on both", 0x00, 0x00, uint8_t(0x73)},
      {"masked on the slave", 0x00, 0x08, std::nullopt},
      {"cascade line masked on the master", 0x04, 0x00, std::nullopt},
      {"another slave line masked", 0x00, 0xF7, uint8_t(0x73)},
  };
  for (const Case& c : cases) {
    InterruptControllers pics;
    pics.out(0x21, c.masterMask);
    pics.out(0xA1, c.slaveMask);
    pics.raiseIrq(11);
    EXPECT_EQ(pics.hasPending(), c.delivered.has_value()) << c.what;
    // With a mask in the way this must return nothing and also leave the request untouched, since
    // the same request is delivered further down.
    EXPECT_EQ(pics.acknowledgeNext(), c.delivered) << c.what;
    // The rest is for the held-back cases; a delivered request has already left the slave's IRR.
    if (c.delivered) continue;
    EXPECT_EQ(pics.slave().irr(), 0x08) << c.what << ": the request stays latched";
    pics.out(0x21, 0x00);
    pics.out(0xA1, 0x00);
    EXPECT_EQ(pics.acknowledgeNext(), uint8_t(0x73)) << c.what << ": delivered once unmasked";
    // A slave interrupt is in service on both controllers: the cascade line on the master and the
    // line itself on the slave.
    EXPECT_EQ(pics.master().isr(), 0x04) << c.what;
    EXPECT_EQ(pics.slave().isr(), 0x08) << c.what;
  }
}

// A device that answers every read with its own tag and records writes.
struct TaggedDevice : PortDevice {
  explicit TaggedDevice(uint8_t t) : tag(t) {}
  // The port is ignored, so the value read names the device that answered.
  uint8_t in(uint16_t) override { return tag; }
  void out(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
  uint8_t tag;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};

TEST(PortBusTest, LaterAttachmentWinsAndDetachUncovers) {
  PortBus bus;
  TaggedDevice card(0x11), trap(0x22), other(0x33);
  // Both ends of a range belong to it: 0x330 and 0x331 answer, while 0x332 reads 0xFF like any
  // port without a device.
  bus.attach(0x330, 0x331, &card);
  bus.attach(0x331, 0x331, &trap);  // over the card's second port
  bus.attach(0x388, 0x389, &other);
  struct Case {
    uint16_t port;
    uint8_t attached, afterTrapDetached;
  };
  // Only 0x331 changes between the two columns: the trap's 0x22 covers the card, whose 0x11 comes
  // back once the trap is detached.
  const Case cases[] = {
      {0x32F, 0xFF, 0xFF}, {0x330, 0x11, 0x11}, {0x331, 0x22, 0x11}, {0x332, 0xFF, 0xFF}, {0x389, 0x33, 0x33},
  };
  for (const Case& c : cases) EXPECT_EQ(bus.in(c.port), c.attached) << std::hex << c.port;
  bus.out(0x331, 0x3F);
  bus.out(0x332, 0x01);  // nobody's: dropped
  // A covered device sees nothing of a write; the bus does not pass it on to the one beneath.
  EXPECT_TRUE(card.writes.empty());
  ASSERT_EQ(trap.writes.size(), 1u);
  bus.detach(&trap);
  for (const Case& c : cases) EXPECT_EQ(bus.in(c.port), c.afterTrapDetached) << std::hex << c.port;
  // The card's range was never attached again, so this write shows that detaching the trap
  // uncovered it for output as well as input.
  bus.out(0x331, 0xFF);
  ASSERT_EQ(card.writes.size(), 1u);
  EXPECT_EQ(card.writes[0], std::make_pair(uint16_t(0x331), uint8_t(0xFF)));
  bus.detach(&other);
  EXPECT_EQ(bus.in(0x388), 0xFF);
}

TEST(HostCallsTest, RemovedOwnersCodeIsGoneAndNumbersAreNeverReused) {
  HostCalls calls;
  // The second argument is the owner that removeOwner later matches; 0 stands for the system's own
  // code.
  uint32_t bios = calls.add([](Regs&) {}, 0, 0xF0000);
  uint32_t a1 = calls.add([](Regs&) {}, 0x1000, 0x10100);
  uint32_t b = calls.add([](Regs&) {}, 0x2000, 0x20100);
  uint32_t a2 = calls.add([](Regs&) {}, 0x1000, 0x10108);
  EXPECT_EQ(calls.liveCount(), 4u);
  calls.removeOwner(0x1000);
  calls.removeOwner(0);  // the BIOS and DOS own their code for ever
  struct Case {
    uint32_t id;
    bool live;
  };
  // Besides the removed numbers, 0 and a2 + 1 are looked up because neither has been handed out at
  // this point.
  for (Case c :
       {Case{bios, true}, Case{a1, false}, Case{b, true}, Case{a2, false}, Case{0, false}, Case{a2 + 1, false}})
    EXPECT_EQ(calls.find(c.id) != nullptr, c.live) << c.id;
  EXPECT_EQ(calls.liveCount(), 2u);
  uint32_t next = calls.add([](Regs&) {}, 0x1000, 0x10110);  // a new program in the same block
  EXPECT_GT(next, a2);
  EXPECT_EQ(calls.find(a1), nullptr);

  // Through the machine: a stub left behind by an ended program faults, one of a live
  // program runs.
  Machine m;
  // The stub's bytes stay in memory when its owner is removed; only the number in them stops
  // leading to code.
  FarPtr ended = m.placeEntry(
      FarPtr(0x1000, 0x10), [](Regs&) {}, 0x1000);
  int ran = 0;
  FarPtr live = m.placeEntry(
      FarPtr(0x2000, 0x10), [&](Regs&) { ++ran; }, 0x2000);
  m.hostCalls().removeOwner(0x1000);
  // The same owner gets code again. If this entry took over the ended stub's number, the call
  // below would add 10 to ran instead of faulting.
  m.placeEntry(
      FarPtr(0x1000, 0x20), [&](Regs&) { ran += 10; }, 0x1000);
  Regs r;
  EXPECT_THROW(m.farCall(ended, r), MachineFault);
  m.farCall(live, r);
  EXPECT_EQ(ran, 1);
}

// Code placed as a member function of an object: it runs on that object, sees the stub's own
// CS:IP, leaves the caller's, and is gone with its owner like any other code.
TEST(HostCallsTest, MemberTargetRunsOnItsObjectUntilItsOwnerEnds) {
  struct Entry {
    std::vector<std::string> seen;
    void enter(Regs& r) {
      seen.push_back(toString(FarPtr(r.cs, r.ip)));
      // The count goes back in AX, which shows that register changes reach the caller even though
      // CS:IP is restored.
      r.ax = uint16_t(seen.size());
    }
  };
  Machine m;
  Entry a, b;
  // The owner is given separately and need not be the stub's segment: here the stub lies in 2000
  // and belongs to 1FF0.
  m.setVector(0x60, m.placeEntry(FarPtr(0x2000, 0x10), hostTarget<&Entry::enter>(a), 0x1FF0));
  FarPtr other = m.placeEntry(FarPtr(0x2100, 0), hostTarget<&Entry::enter>(b), 0x2100);
  Regs r;
  r.cs = 0x1234;
  r.ip = 0x5678;
  m.intr(0x60, r);
  m.intr(0x60, r);
  m.farCall(other, r);
  EXPECT_EQ(a.seen, (std::vector<std::string>{"2000:0010", "2000:0010"}));
  EXPECT_EQ(b.seen, std::vector<std::string>{"2100:0000"});
  // The last call ran on b, whose list then held one entry; a's count had reached 2.
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(FarPtr(r.cs, r.ip), FarPtr(0x1234, 0x5678));
  size_t live = m.hostCalls().liveCount();
  m.hostCalls().removeOwner(0x1FF0);
  EXPECT_EQ(m.hostCalls().liveCount(), live - 1);
  // The vector still points at the stub, so the call gets that far and faults on the number that
  // is no longer live.
  EXPECT_THROW(m.intr(0x60, r), MachineFault);
  m.farCall(other, r);
  EXPECT_EQ(a.seen.size(), 2u);
  EXPECT_EQ(b.seen.size(), 2u);
}

// A stub is its whole head and number, inside memory; anything else is no code.
TEST(HostCallsTest, StubsAreReadWholeAndOnlyInsideMemory) {
  Memory mem;
  const uint32_t top = kMemorySize - kStubSize;  // the last place a stub fits
  writeStub(mem, top, 0x12345678);
  writeStub(mem, 0x100, 0x9ABCDEF0);
  EXPECT_EQ(readStub(mem, top), 0x12345678u);
  EXPECT_EQ(readStub(mem, 0x100), 0x9ABCDEF0u);
  // One byte past the last fitting place, the end of memory, and an address far beyond it must all
  // give no number rather than a fault.
  for (uint32_t at : {top + 1, kMemorySize, 0xFFFFFFF0u}) EXPECT_EQ(readStub(mem, at), std::nullopt) << at;
  for (uint32_t i = 0; i < 4; ++i) {
    Memory copy = mem;
    // Flipping one bit always changes the byte, and a fresh copy each time leaves the other three
    // head bytes intact, so each byte is shown to matter alone.
    copy.wb(0x100 + i, uint8_t(copy.rb(0x100 + i) ^ 0x20));
    EXPECT_EQ(readStub(copy, 0x100), std::nullopt) << "head byte " << i;
  }

  Machine m;
  int ran = 0;
  // FFFF:FFF8 is 0xFFFF0 + 0xFFF8 = 0x10FFE8, which leaves eight bytes up to and including
  // FFFF:FFFF. One byte further on, a whole stub no longer fits.
  FarPtr last = m.placeEntry(FarPtr(0xFFFF, 0xFFF8), [&](Regs&) { ++ran; });
  Regs r;
  m.farCall(last, r);
  EXPECT_EQ(ran, 1);
  EXPECT_THROW(m.farCall(FarPtr(0xFFFF, 0xFFF9), r), MachineFault);
}

TEST(MemoryTest, AccessOutOfRangeFaults) {
  Memory mem;
  const uint32_t last = kMemorySize - 1;
  struct Case {
    const char* what;
    std::function<void(Memory&)> access;
    bool faults;
  };
  // The wrapping span matters because 16 + 0xFFFFFFF8 is 8 in 32 bits: a check on that sum alone
  // would let it through. The other cases sit in pairs around the end, such as 10 bytes from last
  // - 9 against 11.
  const Case cases[] = {
      {"byte at the last address", [&](Memory& m) { m.wb(last, 1); }, false},
      {"byte past the end", [&](Memory& m) { m.rb(kMemorySize); }, true},
      {"word across the end", [&](Memory& m) { m.rw(last); }, true},
      {"word ending at the end", [&](Memory& m) { m.ww(last - 1, 1); }, false},
      {"dword across the end", [&](Memory& m) { m.wd(last - 2, 1); }, true},
      {"span ending at the end", [&](Memory& m) { m.span(last - 9, 10); }, false},
      {"span across the end", [&](Memory& m) { m.span(last - 9, 11); }, true},
      {"span whose length wraps", [&](Memory& m) { m.span(16, 0xFFFFFFF8u); }, true},
      {"fill across the end", [&](Memory& m) { m.fill(last, 2, 0); }, true},
      {"copy from across the end", [&](Memory& m) { m.copy(0, last, 2); }, true},
      {"copy to across the end", [&](Memory& m) { m.copy(last, 0, 2); }, true},
      {"FFFF:FFFF, the top byte", [&](Memory& m) { m.wb(FarPtr(0xFFFF, 0xFFFF), 1); }, false},
  };
  for (const Case& c : cases) {
    if (c.faults)
      EXPECT_THROW(c.access(mem), MachineFault) << c.what;
    else
      EXPECT_NO_THROW(c.access(mem)) << c.what;
  }
}

TEST(MachineTest, CallDepthLimitFaultsAndUnwinds) {
  Machine m;
  int deepest = 0;
  // Fixed before the entry is placed, because the handler needs its own address to call itself.
  const FarPtr self(0xF000, 0x40);
  m.placeEntry(self, [&](Regs& r) {
    // Recorded before the nested call, since the call that exceeds the limit throws and runs no
    // handler.
    deepest = std::max(deepest, m.callDepth());
    m.farCall(self, r);  // a handler that calls itself without end
  });
  Regs r;
  try {
    m.farCall(self, r);
    FAIL() << "no limit";
  } catch (const MachineFault& f) {
    EXPECT_NE(std::string(f.what()).find("nested too deeply"), std::string::npos) << f.what();
  }
  // The outermost handler counts as level 1, so 512 handlers run and the next call faults.
  EXPECT_EQ(deepest, 512);
  // The exception passes through every nested farCall, and each must take its level back on the
  // way out.
  EXPECT_EQ(m.callDepth(), 0) << "every level was left";
  // The machine stays usable after the fault: a fresh call starts at level 1 again.
  int plain = 0;
  m.placeEntry(FarPtr(0xF000, 0x50), [&](Regs&) { plain = m.callDepth(); });
  m.farCall(FarPtr(0xF000, 0x50), r);
  EXPECT_EQ(plain, 1);
}

}  // namespace
}  // namespace pc
