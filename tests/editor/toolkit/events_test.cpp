/*
 * Checks how input reaches a program: events wait in a ring of sixteen, interrupt handlers add to
 * counters, and GetEvent hands out the counters first, then the ring, and calls the idle hook when
 * both are empty. ReadKey turns key events into characters. The ring and key code tests stand
 * alone, while the others share the toolkit state tk of their fixture.
 */
#include "editor/toolkit/events.h"

#include "tests/editor/toolkit/toolkit_fixture.h"

namespace kavelo::testing {
namespace {

InputEvent key(uint16_t code) { return {EvKey, 0, code, 0}; }

TEST(EventQueueRing, KeepsSixteenEventsInOrderAndDropsTheSeventeenth) {
  EventRing q;
  // A full ring refuses the newcomer and overwrites nothing, so codes 1 to 16 come out below.
  for (uint16_t i = 1; i <= 17; ++i) EXPECT_EQ(StoreEvent(q, key(i)), i <= 16) << i;
  InputEvent e;
  for (uint16_t i = 1; i <= 16; ++i) {
    ASSERT_TRUE(TakeEvent(q, e));
    EXPECT_EQ(e.Code, i);
  }
  EXPECT_FALSE(TakeEvent(q, e));
}

TEST(EventQueueRing, WrapsItsIndicesFromSixteenToOne) {
  EventRing q;
  InputEvent e;
  // Two events go in and out each round, so the 80 events pass through the sixteen slots five
  // times.
  for (uint16_t round = 0; round < 40; ++round) {
    ASSERT_TRUE(StoreEvent(q, key(round)));
    ASSERT_TRUE(StoreEvent(q, key(uint16_t(round + 100))));
    ASSERT_TRUE(TakeEvent(q, e));
    EXPECT_EQ(e.Code, round);
    ASSERT_TRUE(TakeEvent(q, e));
    EXPECT_EQ(e.Code, round + 100);
    EXPECT_GE(q.Head, 1);
    EXPECT_LE(q.Head, 16);
  }
}

TEST(KeyCodes, FromBiosKeyWords) {
  struct Case {
    uint16_t bios;
    bool enhanced;
    uint16_t code;
  };
  // A non-zero low byte is the character and the scan code is dropped: 1C0Dh gives 13. With a zero
  // low byte the whole word is kept. On an enhanced keyboard a low byte of E0h marks an extended
  // key if the scan code is not zero, so 48E0h becomes 4800h.
  const Case cases[] = {
      {0x1C0D, false, 13},     {0x3B00, false, 0x3B00}, {0x48E0, true, 0x4800},  // grey Up
      {0x4800, true, 0x4800},  {0x48E0, false, 0xE0},   {0x00E0, true, 0xE0},    // Alt-224 types a character
      {0x7300, false, 0x7300}, {0x0E7F, false, 127},    {0x0F00, false, 0x0F00},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCode(c.bios, c.enhanced), c.code) << std::hex << c.bios;
}

using Events = ScreenTest;

TEST_F(Events, GetEventWithNothingWaitingCallsTheIdleHookOnceAndRestoresTheScreenState) {
  int idles = 0;
  SetWindow(tk, 5, 5, 20, 10);
  GotoXY(tk, 3, 2);
  tk.TextAttr = 0x4F;
  tk.CursorFollows = false;
  // The hook runs with the window opened to the full screen and upsets the cursor position, its
  // shape and the colour, all of which GetEvent has to put back.
  tk.IdleHook = [&] {
    ++idles;
    EXPECT_EQ(tk.WindowMax, tk.ScreenMax);
    GotoXY(tk, 70, 20);
    tk.TextAttr = 0x07;
    HideCursor(tk);
  };
  uint16_t shape = GetCursorShape(tk);
  InputEvent e;
  // A marker value, to show that an empty result leaves Code as it was.
  e.Code = 0x1234;
  GetEvent(tk, e);
  EXPECT_EQ(e.Kind, EvNothing);
  EXPECT_EQ(e.Detail, 1);
  EXPECT_EQ(e.Code, 0x1234);
  EXPECT_EQ(idles, 1);
  EXPECT_EQ(tk.TextAttr, 0x4F);
  EXPECT_EQ(WhereX(tk), 3);
  EXPECT_EQ(GetCursorShape(tk), shape);
  // The window starts at 5,5, so position 3,2 in it is column 7, row 6 of the screen, which the
  // BIOS counts from zero as 6,5.
  EXPECT_EQ(biosCursor(), std::make_pair(6, 5));  // SyncCursor, whatever CursorFollows says
}

TEST_F(Events, SystemCountersComeBeforeKeysInTheirOrder) {
  StoreEvent(tk.EventQueue, key('a'));
  tk.PrintScreenCount = 2;
  tk.SysReqReleasedCount = 1;
  tk.SysReqPressedCount = 1;
  tk.BreakCount = 3;
  struct Expect {
    uint16_t kind, detail, code;
  };
  // Each system event carries its whole count in Code, so three breaks arrive as one event.
  // Delivery clears the counter, which is why the sixth call finds nothing. The key comes last
  // although it was stored first.
  const Expect order[] = {{EvSystem, 5, 3}, {EvSystem, 2, 1}, {EvSystem, 3, 1}, {EvSystem, 4, 2}, {EvKey, 0, 'a'}};
  for (const Expect& x : order) {
    InputEvent e;
    GetEvent(tk, e);
    EXPECT_EQ(e.Kind, x.kind);
    EXPECT_EQ(e.Detail, x.detail);
    EXPECT_EQ(e.Code, x.code);
  }
  InputEvent e;
  GetEvent(tk, e);
  EXPECT_EQ(e.Kind, EvNothing);
}

TEST_F(Events, ReadKeyGivesExtendedKeysInTwoCalls) {
  StoreEvent(tk.EventQueue, key(0x3B00));
  StoreEvent(tk.EventQueue, key('q'));
  // An extended key gives zero first and its high byte on the next call; 'q' has to wait until
  // both halves are read.
  EXPECT_EQ(ReadKey(tk), '\0');
  EXPECT_EQ(ReadKey(tk), '\x3B');
  EXPECT_TRUE(EventPending(tk));
  EXPECT_EQ(ReadKey(tk), 'q');
  ClearEvents(tk);
  EXPECT_FALSE(EventPending(tk));
}

TEST_F(Events, ReadKeyIdlesTheMachineUntilAKeyArrives) {
  // Without the toolkit's INT 09h handler the key stays in the BIOS buffer, so the wait ends
  // only because the machine runs out of input.
  tk.m.setExhaustedGrace(pc::kSecond);
  EXPECT_THROW(ReadKey(tk), pc::RunEnded);
}

TEST_F(Events, ClearEventKeepsCodeAndExtra) {
  InputEvent e{EvKey, 4, 0x4B00, 7};
  ClearEvent(e);
  EXPECT_EQ(e.Kind, EvNothing);
  EXPECT_EQ(e.Detail, 1);
  EXPECT_EQ(e.Code, 0x4B00);
  EXPECT_EQ(e.Extra, 7);
}

TEST_F(Events, SystemKeyHandlersCountWhenNotPassingThrough) {
  pc::Regs r;
  // Passing through is turned off so that the handlers count the keys themselves.
  tk.BreakPassThrough = tk.SysReqPassThrough = tk.PrintScreenPassThrough = false;
  BreakHandler(tk, r);
  CtrlCHandler(tk, r);
  PrintScreenHandler(tk, r);
  r.ah = 0x85;
  // With AH = 85h, AL 0 is a press and 1 a release. One press and two releases keep the two
  // counters apart.
  r.al = 0;
  SysReqHandler(tk, r);
  r.al = 1;
  SysReqHandler(tk, r);
  SysReqHandler(tk, r);
  r.ah = 0x4F;
  SysReqHandler(tk, r);  // any other function goes on
  // Ctrl-Break and Ctrl-C share one counter.
  EXPECT_EQ(tk.BreakCount, 2);
  EXPECT_EQ(tk.PrintScreenCount, 1);
  EXPECT_EQ(tk.SysReqPressedCount, 1);
  EXPECT_EQ(tk.SysReqReleasedCount, 2);
}

}  // namespace
}  // namespace kavelo::testing
