// The emulated MPU-401's commands, replies, reset, UART mode and reply queue, driven through
// its port entries as the trap handlers drive them.
#include "tests/emulator/mpu_rig.h"

namespace pellar::test {
namespace {

using namespace mpu;

class Commands : public MpuRig {};

TEST_F(Commands, QueriesAndOtherCommandsReplyInTheirOrder) {
  struct Case {
    const char* what;
    // With the fix the version byte comes before the acknowledgement FEh instead of after it.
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
    // The two bytes differ, so the 34h in the reply shows that A3h returns the low byte of the
    // counter.
    d.set(track(3).counter, 0x1234);
    for (uint8_t command : c.commands) {
      mpu::WriteCommand(d, command);
      // F7h is 11110111b, with bit 3 clear, so A3h finds track 3 masked off and sends only its
      // acknowledgement. The two FEh expected are those of EDh and A3h; the parameter byte gets no
      // reply.
      if (command == 0xED) data({0xF7});  // every track but track 3
    }
    EXPECT_EQ(replies(), c.replies);
  }
}

TEST_F(Commands, TimebaseAndTempoSetTheClockPeriod) {
  struct Case {
    uint8_t command;
    uint8_t timebase;  // divided by 4
  } cases[] = {{0xC2, 12}, {0xC3, 18}, {0xC4, 24}, {0xC5, 30}, {0xC6, 36}, {0xC7, 42}, {0xC8, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.command));
    command(c.command);
    EXPECT_EQ(d.get(kTimebase), c.timebase);
    command(0x08);  // start play: the first clock event
    // At the default tempo of 100 the period is a whole number of ticks, rounded down: C2h gives
    // 58000 / 1200 = 48 and C8h gives 58000 / 4800 = 12.
    EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 58000 / (c.timebase * 100));
  }
  command(0xFF);
  // A reset holds back other commands for 108 ticks, so the start command must wait for its end to
  // act at once.
  ticks(108);
  command(0x08);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 19) << "timebase 120 at 100 bpm after a reset";
  ticks(19);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 19) << "the clock event schedules the next one";

  command(0xE0);
  // The tempo is a divisor of the period, so 0 has to stop the clock rather than be calculated
  // with.
  data({0});  // tempo 0
  ticks(19);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 0) << "stopped at its next run";
  command(0x08);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 0) << "nor does the start command run it";
}

TEST_F(Commands, ClockToHostComesEveryRateClocks) {
  command(0xE7);
  data({60});  // 60 / 4 = 15 clocks
  EXPECT_EQ(d.get(kClockToHostRate), 15);
  command(0x95);
  command(0x08);
  // Drops the acknowledgements, or the wait below would end on them instead of on the first FDh.
  replies();
  int first = ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xFD});
  int second = ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xFD});
  // A clock lasts 19 ticks at timebase 120 and tempo 100, so 15 clocks take 285 ticks.
  EXPECT_EQ(first, 15 * 19);
  EXPECT_EQ(second, 15 * 19);
  command(0x94);
  replies();
  // 760 ticks cover more than two periods of 285, so a clock message still switched on would show
  // up.
  EXPECT_EQ(ticksUntilReply(40 * 19), -1);
}

TEST_F(Commands, AResetAcknowledgesAtOnceAndDefersOtherCommandsFor108Ticks) {
  command(0xFF);
  EXPECT_EQ(replies(), Bytes{0xFE});
  command(0xAD);
  command(0xAC);  // the last one wins
  // A deferred command does not even queue its acknowledgement until it runs.
  EXPECT_EQ(d.get(kQueueUsed), 0);
  // Each status poll during the reset is a tick (TimerTick(1) after a busy wait of a tick).
  const pc::Nanos start = m.clock().now();
  EXPECT_NE(status() & 0x40, 0) << "not ready while a command waits";
  // The status check above was already the first poll, so the count starts at 1. The limit of 1000
  // ends the loop if the reset never finishes.
  int polls = 1;
  for (; d.get(kResetInProgress) && polls < 1000; ++polls) status();
  EXPECT_EQ(polls, 108);
  EXPECT_GE(m.clock().now() - start, 108 * 17 * pc::Port61::kRefreshHalfPeriod);
  // 15h is the answer to ACh; the earlier ADh would have given 01h and is lost.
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
    // FFh starts a new reset, which is still running here, while 3Fh leaves none in progress.
    EXPECT_EQ(d.get(kResetInProgress), end == 0xFF);
    EXPECT_EQ(d.get(kMode), end == 0xFF) << "3Fh: UART mode";
    ticks(108);
  }
}

TEST_F(Commands, InUartModeDataGoesStraightOutAndCommandsStillAct) {
  command(0x3F);
  replies();
  data({0x90, 0x3C, 0x40, 0x3E, 0x40, 0xF8});
  // The second note comes in without a status byte, and 90h is put in front of it again on the way
  // out. F8h is a message of a single byte and passes as it is.
  EXPECT_EQ(midi.take(), (Bytes{0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40, 0xF8}));
  command(0xAC);
  command(0xC8);
  EXPECT_EQ(replies(), (Bytes{0xFE, 0x15, 0xFE}));
  EXPECT_EQ(d.get(kTimebase), 48);
  command(0x08);
  replies();
  // The start command is acknowledged, but one clock period later the event has not scheduled
  // itself again.
  ticks(19);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 0) << "the clock stops in UART mode";
  command(0xFF);
  EXPECT_TRUE(d.get(kMode)) << "only a reset leaves UART mode";
}

TEST_F(Commands, ReadingWithNothingQueuedGivesAnAcknowledgement) {
  EXPECT_EQ(mpu::ReadData(d), 0xFE);
  EXPECT_EQ(d.get(kDataState), -1) << "counts as reading an ACK: data bytes are ignored";
  // Bit 7 set means that no reply is waiting.
  EXPECT_NE(status() & 0x80, 0);
}

TEST_F(Commands, TheQueueKeeps32BytesAndWrapsAround) {
  // Each 50h queues one byte, so writing and reading 20 of them moves the queue's position on, and
  // the 32 bytes kept below must wrap past its end.
  for (int i = 0; i < 20; ++i) command(0x50);
  for (int i = 0; i < 20; ++i) mpu::ReadData(d);
  for (int i = 0; i < 33; ++i) command(i % 2 ? 0xAD : 0xAB);  // 66 replies offered
  Bytes r = replies();
  ASSERT_EQ(r.size(), 32u);
  // The first 32 bytes offered are kept and later ones dropped. Replies come in pairs, so i / 2 is
  // the number of the command: byte 3 belongs to command 1, an ADh, and is 01h.
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], i % 2 == 0 ? 0xFE : (i / 2) % 2 ? 0x01 : 0x00) << i;
}

TEST_F(Commands, TheHostIsInterruptedWhenTheQueueStopsBeingEmpty) {
  command(0xAC);
  EXPECT_FALSE(sb.interruptRaised()) << "interrupts are off until a program gets them";
  // The queue must be empty again, since only the step from empty to filled raises the interrupt.
  replies();
  SetHostIrq(d, true);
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
  // One All Notes Off message of three bytes for each of the 16 channels: controller 7Bh with
  // value 0.
  ASSERT_EQ(off.size(), 48u);
  for (uint8_t ch = 0; ch < 16; ++ch)
    EXPECT_EQ(Bytes(off.begin() + ch * 3, off.begin() + ch * 3 + 3), (Bytes{uint8_t(0xB0 + ch), 0x7B, 0}));
  EXPECT_FALSE(d.get(kPlaying));
}

}  // namespace
}  // namespace pellar::test
