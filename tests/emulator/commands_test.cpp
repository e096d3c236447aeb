// The emulated MPU-401's commands, replies, reset, UART mode and reply queue, driven through
// its port entries as the trap handlers drive them.
#include <cmath>

#include "tests/emulator/mpu_rig.h"

namespace pellar::test {
namespace {

using namespace mpu;

// Adds a way to measure the clock by stepping the device tick by tick. Each call moves the device
// on, so a second call goes on from the tick where the first one ended.
class Commands : public MpuRig {
 protected:
  // The tick of each clock event from now on, counted from now, `clocks` of them or as many
  // as come in `limit` ticks.
  std::vector<int64_t> clockTicks(size_t clocks, int64_t limit = 400000) {
    std::vector<int64_t> at;
    for (int64_t tick = 1; at.size() < clocks && tick <= limit; ++tick) {
      const uint16_t before = d.get(kEventTimers, ClockEventTimer);
      // A clock timer at 0 is stopped, and no later tick would bring an event.
      if (before == 0) break;
      mpu::TimerTick(d, false);
      // A plain tick lowers the timer by one; any other result means the event ran and loaded the
      // next period, as when 1 turns into 20 and not 0.
      if (d.get(kEventTimers, ClockEventTimer) != before - 1) at.push_back(tick);
    }
    return at;
  }
};

TEST_F(Commands, QueriesAndOtherCommandsReplyInTheirOrder) {
  struct Case {
    const char* what;
    bool versionFix;
    Bytes commands;
    Bytes replies;
  } cases[] = {
      {"version", false, {0xAC}, {0xFE, 0x15}},
      {"version with the fix", true, {0xAC}, {0x15, 0xFE}},
      {"revision", false, {0xAD}, {0xFE, 0x01}},
      {"tempo after a reset", false, {0xAF}, {0xFE, 0x64}},
      {"ABh", false, {0xAB}, {0xFE, 0x00}},
      {"play counter of track 3", false, {0xA3}, {0x34, 0xFE}},
      {"play counter masked off", false, {0xED, 0xA3}, {0xFE, 0xFE}},  // EDh's parameter: F7h
      {"a command not in the table", false, {0x50, 0x7A, 0xF1}, {0xFE, 0xFE, 0xFE}},
      {"a parameter command", false, {0xE1}, {0xFE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init();
    SetVersionFix(d, c.versionFix);
    // Only the low byte, 34h, is reported by A3h, and it comes before the acknowledgement.
    d.set(track(3).counter, 0x1234);
    for (uint8_t command : c.commands) {
      mpu::WriteCommand(d, command);
      if (command == 0xED) data({0xF7});  // every track but track 3
    }
    EXPECT_EQ(replies(), c.replies);
  }
}

TEST_F(Commands, TheClockKeepsItsExactPeriodInWholeTicks) {
  struct Case {
    uint8_t command;
    int64_t timebase;
    uint8_t tempo;
  } cases[] = {{0xC2, 48, 100},  {0xC3, 72, 100},  {0xC4, 96, 100},  {0xC5, 120, 100}, {0xC6, 144, 100},
               {0xC7, 168, 100}, {0xC8, 192, 100}, {0xC8, 192, 180}, {0xC8, 192, 160}, {0xC8, 192, 242},
               {0xC8, 192, 255}, {0xC2, 48, 1},    {0xC5, 120, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timebase << " ticks per quarter note at " << int(c.tempo) << " bpm");
    init();
    command(c.command);
    command(0xE0);
    data({c.tempo});
    command(0x08);  // start play
    const std::vector<int64_t> at = clockTicks(3000);
    // Keeps the loop below from passing on too few clocks. The slowest case, 48 ticks per quarter
    // note at 1 bpm, needs 5120 ticks a clock, so about 78 clocks fit in the limit of 400000.
    ASSERT_GT(at.size(), 70u);
    // Clock k falls on the whole tick at or before k exact periods from the start.
    for (size_t k = 1; k <= at.size(); ++k)
      ASSERT_EQ(at[k - 1], tickOfClock(int64_t(k), c.timebase, c.tempo)) << "clock " << k;
  }
}

TEST_F(Commands, TimebaseAndTempoSetTheClockPeriod) {
  command(0xFF);
  // Lets the reset run out first, since a start command sent during it would be deferred.
  ticks(108);
  command(0x08);
  // With 20.48 ticks a clock, the first three clocks fall at 20.48, 40.96 and 61.44, cut to ticks
  // 20, 40 and 61. The timer is therefore loaded with 20, 20 and 21.
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 20) << "timebase 120 at 100 bpm after a reset: 20.48 ticks";
  ticks(20);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 20) << "the clock event schedules the next one";
  ticks(20);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 21) << "the third has made up the parts of a tick";

  command(0xE0);
  data({0});  // tempo 0
  // The clock under way still has its 21 ticks to run; tempo 0 takes effect when the next one
  // would be scheduled.
  ticks(21);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 0) << "stopped at its next run";
  command(0x08);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 0) << "nor does the start command run it";
}

TEST_F(Commands, ATempoChangeCarriesThePartOfATickOver) {
  command(0x08);  // 120 ticks per quarter note at 100 bpm
  std::vector<int64_t> at = clockTicks(7);
  command(0xE0);
  data({150});
  // The clock already under way keeps its period; those after it have the new one.
  const std::vector<int64_t> after = clockTicks(2000);
  // The exact time of the seventh clock, 7 * 20.48 = 143.36 ticks. The loop adds one more old
  // period for the eighth clock, then 13.65 ticks for each later one.
  double exact = 7 * double(kTicksPerMinute) / (120 * 100);
  for (size_t k = 0; k < after.size(); ++k) {
    exact += double(kTicksPerMinute) / (120 * (k == 0 ? 100 : 150));
    // The second list counts from the tick of the seventh clock, so that tick is added to get back
    // to the start.
    const int64_t tick = at.back() + after[k];
    // One tick of tolerance over the whole run: parts of a tick lost at the change or at each
    // clock would add up beyond it.
    ASSERT_LE(std::abs(double(tick) - exact), 1.0) << "clock " << 8 + k;
  }
}

TEST_F(Commands, ClockToHostComesEveryRateClocks) {
  command(0xE7);
  data({60});  // 60 / 4 = 15 clocks
  EXPECT_EQ(d.get(kClockToHostRate), 15);
  command(0x95);
  command(0x08);
  // Drops the acknowledgements, so that the next reply to come is the clock byte FDh.
  replies();
  int first = ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xFD});
  int second = ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xFD});
  // 15 clocks of 20.48 ticks are 307.2, so the first byte is due on tick 307.
  EXPECT_EQ(first, tickOfClock(15));
  EXPECT_EQ(second, ticksBetween(15, 30));
  command(0x94);
  replies();
  // Forty clocks would have brought at least two more bytes at one in 15; -1 means that no reply
  // came.
  EXPECT_EQ(ticksUntilReply(ticksBetween(30, 70)), -1);
}

TEST_F(Commands, AResetAcknowledgesAtOnceAndDefersOtherCommandsFor108Ticks) {
  command(0xFF);
  EXPECT_EQ(replies(), Bytes{0xFE});
  command(0xAD);
  command(0xAC);  // the last one wins
  // Neither command has been acknowledged: a deferred command replies only when it runs.
  EXPECT_EQ(d.get(kQueueUsed), 0);
  // Each status poll during the reset is a tick (TimerTick(1) after a busy wait of a tick).
  const pc::Nanos start = m.clock().now();
  EXPECT_NE(status() & 0x40, 0) << "not ready while a command waits";
  // The status check above was the first poll and already took one tick of the reset.
  int polls = 1;
  for (; d.get(kResetInProgress) && polls < 1000; ++polls) status();
  EXPECT_EQ(polls, 108);
  EXPECT_GE(m.clock().now() - start, 108 * 17 * pc::Port61::kRefreshHalfPeriod);
  // 15h answers ACh; ADh, sent before it, would have given 01h.
  EXPECT_EQ(replies(), (Bytes{0xFE, 0x15})) << "the deferred command ran at the end";
  EXPECT_EQ(status() & 0x40, 0);
}

TEST_F(Commands, UartModeOrASecondResetEndsAResetAtOnce) {
  for (uint8_t end : {0x3F, 0xFF}) {
    SCOPED_TRACE(int(end));
    command(0xFF);
    replies();
    command(end);
    EXPECT_EQ(replies(), Bytes{0xFE});
    // One check for both commands: 3Fh leaves no reset running, while a second FFh starts a new
    // one.
    EXPECT_EQ(d.get(kResetInProgress), end == 0xFF);
    EXPECT_EQ(d.get(kMode), end == 0xFF) << "3Fh: UART mode";
    ticks(108);
  }
}

TEST_F(Commands, InUartModeDataGoesStraightOutAndCommandsStillAct) {
  command(0x3F);
  replies();
  data({0x90, 0x3C, 0x40, 0x3E, 0x40, 0xF8});
  // The second note arrives without a status byte, and 90h is put in front of it again; the
  // real-time byte F8h goes out alone.
  EXPECT_EQ(midi.take(), (Bytes{0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40, 0xF8}));
  command(0xAC);
  command(0xC8);
  EXPECT_EQ(replies(), (Bytes{0xFE, 0x15, 0xFE}));
  EXPECT_EQ(d.get(kTimebase), 48);
  command(0x08);
  replies();
  // At 192 ticks per quarter note and 100 bpm a clock takes 12.8 ticks, so 19 ticks go past the
  // first one. A running clock would have loaded its timer again by then.
  ticks(19);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 0) << "the clock stops in UART mode";
  command(0xFF);
  EXPECT_TRUE(d.get(kMode)) << "only a reset leaves UART mode";
}

TEST_F(Commands, ReadingWithNothingQueuedGivesAnAcknowledgement) {
  EXPECT_EQ(mpu::ReadData(d), 0xFE);
  EXPECT_EQ(d.get(kDataState), -1) << "counts as reading an ACK: data bytes are ignored";
  // Bit 7 is set while no byte waits for the host.
  EXPECT_NE(status() & 0x80, 0);
}

TEST_F(Commands, TheQueueKeeps32BytesAndWrapsAround) {
  for (int i = 0; i < 20; ++i) command(0x50);
  // Twenty bytes in and out leave the queue empty but its position moved on, so the 32 bytes kept
  // below have to wrap around its end.
  for (int i = 0; i < 20; ++i) mpu::ReadData(d);
  for (int i = 0; i < 33; ++i) command(i % 2 ? 0xAD : 0xAB);  // 66 replies offered
  Bytes r = replies();
  ASSERT_EQ(r.size(), 32u);
  // The first 32 replies are kept and later ones dropped, which leaves the answers to 16 commands.
  // Even places hold FEh, odd ones the answer to command i / 2: place 3 belongs to command 1, ADh,
  // and holds 01h.
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], i % 2 == 0 ? 0xFE : (i / 2) % 2 ? 0x01 : 0x00) << i;
}

TEST_F(Commands, TheHostIsInterruptedWhenTheQueueStopsBeingEmpty) {
  command(0xAC);
  EXPECT_FALSE(sb.interruptRaised()) << "interrupts are off until a program gets them";
  replies();
  SetHostIrq(d, true);
  // The command queues two bytes, so the first read below leaves one waiting and the interrupt
  // stays raised until the second.
  command(0xAC);
  EXPECT_TRUE(sb.interruptRaised());
  EXPECT_TRUE(d.get(kInterruptPending));
  mpu::ReadData(d);
  EXPECT_TRUE(sb.interruptRaised()) << "a byte still waits";
  mpu::ReadData(d);
  EXPECT_FALSE(sb.interruptRaised()) << "acknowledged with the last byte";
  command(0xAC);
  SetHostIrq(d, false);
  EXPECT_FALSE(sb.interruptRaised()) << "switching off acknowledges";
}

TEST_F(Commands, PlayCommandsSendRealTimeMessagesAndAllNotesOff) {
  struct Case {
    uint8_t command;
    Bytes midi;
  } cases[] = {{0x01, {0xFC}}, {0x02, {0xFA}}, {0x03, {0xFB}}, {0x0A, {0xFA}}, {0x20, {}}};
  for (const Case& c : cases) {
    command(c.command);
    EXPECT_EQ(midi.take(), c.midi) << int(c.command);
  }
  command(0x04);  // stop
  Bytes off = midi.take();
  // 16 channels of three bytes each, controller 7Bh with value 0; the exact size also shows that
  // 04h sends no FCh, as 01h does.
  ASSERT_EQ(off.size(), 48u);
  for (uint8_t ch = 0; ch < 16; ++ch)
    EXPECT_EQ(Bytes(off.begin() + ch * 3, off.begin() + ch * 3 + 3), (Bytes{uint8_t(0xB0 + ch), 0x7B, 0}));
  EXPECT_FALSE(d.get(kPlaying));
}

}  // namespace
}  // namespace pellar::test
