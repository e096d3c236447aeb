#include <gtest/gtest.h>

#include "tests/platform/bios/pc_fixture.h"

namespace pc {
namespace {

using testing::ListSource;
using testing::Pc;

// Buffered keys between head and tail of the BIOS ring.
int bufferedKeys(const Pc& pc) {
  int n = (pc.bda16(0x1C) - pc.bda16(0x1A)) / 2;
  return n < 0 ? n + 16 : n;
}

TEST(Keyboard, KeyReachesInt16ThroughInt09) {
  Pc pc;
  int int09Calls = 0;
  FarPtr bios09 = pc.m.vector(0x09);
  pc.m.placeEntry(FarPtr(0x2000, 0), [&](Regs& r) {
    ++int09Calls;
    pc.m.callInterrupt(bios09, r);
  });
  pc.m.setVector(0x09, FarPtr(0x2000, 0));
  pc.bios.keyboard().type({0x1E61, 0});  // 'a'
  Regs r = pc.int16(0x00);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_EQ(int09Calls, 1);
  EXPECT_EQ(pc.bda16(0x1A), pc.bda16(0x1C));  // taken out of the buffer
  EXPECT_EQ(pc.m.pic().master().isr(), 0);    // INT 09h sent its EOI
}

TEST(Keyboard, ExtendedKeysThroughStandardAndEnhancedFunctions) {
  struct Case {
    uint16_t key;
    uint8_t function;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x48E0, 0x10, 0x48E0},                          // grey Up, enhanced read: as stored
      {0x48E0, 0x00, 0x4800},                          // grey Up, standard read: like the keypad's Up
      {0x48E0, 0x01, 0x4800},                          // standard peek translates too
      {0x48E0, 0x11, 0x48E0}, {0x3B00, 0x00, 0x3B00},  // F1
      {0x00E0, 0x00, 0x00E0},                          // character E0h typed with Alt and the keypad: a real character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.key << " fn " << int(c.function));
    Pc pc;
    EXPECT_EQ(pc.bda8(0x96) & 0x10, 0x10);  // enhanced keyboard
    pc.bios.keyboard().type({c.key, 0});
    if (c.function == 0x01 || c.function == 0x11) {
      EXPECT_TRUE(pc.int16(c.function).zf());  // nothing yet: keys arrive when the machine waits
      pc.m.idle();
      Regs r = pc.int16(c.function);
      EXPECT_FALSE(r.zf());
      EXPECT_EQ(r.ax, c.expected);
      EXPECT_EQ(bufferedKeys(pc), 1);  // peeking leaves it there
    } else {
      EXPECT_EQ(pc.int16(c.function).ax, c.expected);
    }
  }
}

TEST(Keyboard, ScriptedKeysArriveOnePerWaitAndAreNeverLost) {
  Pc pc;
  ListSource source({{0x1E61, 0}, {0x3062, 0}, {0x2E63, 0}});
  pc.bios.keyboard().setSource(&source);
  pc.bios.keyboard().type({0x011B, 0});  // typed keys come before the source's
  pc.m.idle();
  pc.m.idle();
  pc.m.idle();
  EXPECT_EQ(bufferedKeys(pc), 1);  // the next key waits until the buffer is empty
  EXPECT_EQ(pc.int16(0x10).ax, 0x011B);
  EXPECT_EQ(pc.int16(0x10).ax, 0x1E61);
  EXPECT_EQ(pc.int16(0x10).ax, 0x3062);
  EXPECT_EQ(pc.int16(0x10).ax, 0x2E63);
  EXPECT_TRUE(pc.bios.keyboard().exhausted());
  // Waiting for a key that will never come ends the run instead of hanging.
  EXPECT_THROW(pc.int16(0x00), RunEnded);
}

TEST(Keyboard, ShiftFlagsKeptInDataArea) {
  struct Case {
    uint16_t shift;
    uint8_t al;  // AH=02h and the low byte of AH=12h
    uint8_t ah;  // high byte of AH=12h
  };
  const Case cases[] = {
      {0x0004, 0x04, 0x04},  // Ctrl, not said which: counts as the right one
      {0x0104, 0x04, 0x01},  // left Ctrl
      {0x0208, 0x08, 0x02},  // left Alt
      {0x0003, 0x03, 0x00},  // both Shifts
      {0x4040, 0x40, 0x40},  // Caps Lock on and held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.shift);
    Pc pc;
    pc.bios.keyboard().type({0x7300, c.shift});  // Ctrl-Left
    EXPECT_EQ(pc.int16(0x10).ax, 0x7300);
    EXPECT_EQ(pc.bda8(0x17), uint8_t(c.shift));
    EXPECT_EQ(pc.bda8(0x18), uint8_t(c.shift >> 8));
    EXPECT_EQ(pc.int16(0x02).al, c.al);
    Regs r = pc.int16(0x12);
    EXPECT_EQ(r.al, c.al);
    EXPECT_EQ(r.ah, c.ah);
  }
}

TEST(Keyboard, MakeCodeOnPort60AndStatusOnPort64) {
  Pc pc;
  pc.m.out(0x21, 0x02);  // mask IRQ 1: the key stays in the controller
  pc.bios.keyboard().type({0x4BE0, 0});
  pc.m.idle();
  EXPECT_EQ(pc.m.in(0x64) & 0x01, 0x01);
  EXPECT_EQ(pc.m.in(0x60), 0x4B);
  EXPECT_EQ(pc.m.in(0x64) & 0x01, 0x00);  // reading the data empties the output buffer
  EXPECT_EQ(pc.m.in(0x60), 0x4B);         // and the byte stays readable
  pc.m.out(0x21, 0x00);                   // unmasked: INT 09h still finds the key word
  EXPECT_EQ(pc.int16(0x11).ax, 0x4BE0);
}

TEST(Keyboard, ControllerCommands) {
  Pc pc;
  pc.m.out(0x64, 0xAD);  // keyboard disabled: typed keys wait
  pc.bios.keyboard().type({0x1E61, 0});
  pc.m.idle();
  EXPECT_TRUE(pc.int16(0x11).zf());
  pc.m.out(0x64, 0xAE);
  pc.m.idle();
  EXPECT_EQ(pc.int16(0x10).ax, 0x1E61);
  // A command to the keyboard is acknowledged with FAh; INT 09h stores nothing for it.
  pc.m.out(0x21, 0x02);
  pc.m.out(0x60, 0xED);
  EXPECT_EQ(pc.m.in(0x60), 0xFA);
  pc.m.out(0x21, 0x00);
  EXPECT_TRUE(pc.int16(0x11).zf());
  EXPECT_EQ(pc.m.pic().master().isr(), 0);
  pc.m.out(0x64, 0x20);  // read the command byte: interrupts on, translation on
  EXPECT_EQ(pc.m.in(0x60), 0x45);
}

TEST(Keyboard, InterceptCanDropKeys) {
  Pc pc;
  FarPtr bios15 = pc.m.vector(0x15);
  std::vector<uint8_t> seen;
  pc.m.placeEntry(FarPtr(0x2000, 0), [&](Regs& r) {
    if (r.ah != 0x4F) return pc.m.callInterrupt(bios15, r);
    seen.push_back(r.al);
    r.setCf(r.al != 0x10);  // swallow Q
  });
  pc.m.setVector(0x15, FarPtr(0x2000, 0));
  pc.bios.keyboard().type({0x1071, 0});
  pc.bios.keyboard().type({0x1177, 0});
  EXPECT_EQ(pc.int16(0x00).ax, 0x1177);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x10, 0x11}));
}

TEST(Keyboard, CtrlBreakEmptiesBufferAndCallsInt1B) {
  Pc pc;
  int breaks = 0;
  pc.m.placeEntry(FarPtr(0x2000, 0), [&](Regs&) { ++breaks; });
  pc.m.setVector(0x1B, FarPtr(0x2000, 0));
  pc.m.out(0x21, 0x02);  // hold the break in the controller while keys are buffered
  pc.bios.keyboard().type({0x0000, 0x0004});
  pc.m.idle();
  EXPECT_EQ(pc.int16(0x05, 0x1E61).al, 0);
  EXPECT_EQ(pc.int16(0x05, 0x3062).al, 0);
  pc.m.out(0x21, 0x00);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(bufferedKeys(pc), 1);
  EXPECT_EQ(pc.int16(0x00).ax, 0x0000);
  EXPECT_EQ(pc.bda8(0x71) & 0x80, 0x80);
}

TEST(Keyboard, BufferHoldsFifteenKeys) {
  Pc pc;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc.int16(0x05, uint16_t(0x1E00 + i)).al, 0) << i;
  EXPECT_EQ(pc.int16(0x05, 0x2020).al, 1);  // full: dropped
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc.int16(0x10).ax, 0x1E00 + i);
  EXPECT_TRUE(pc.int16(0x11).zf());
}

TEST(Keyboard, WildBufferPointersAreRepaired) {
  Pc pc;
  pc.m.mem().ww(0x41A, 0x0001);  // odd head, outside the buffer
  pc.m.mem().ww(0x482, 0x0010);  // end before start
  EXPECT_TRUE(pc.int16(0x11).zf());
  pc.bios.keyboard().type({0x1E61, 0});
  EXPECT_EQ(pc.int16(0x00).ax, 0x1E61);
  EXPECT_EQ(pc.bda16(0x80), 0x1E);
  EXPECT_EQ(pc.bda16(0x82), 0x3E);
}

}  // namespace
}  // namespace pc
