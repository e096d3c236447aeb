// Intelligent-mode play: data requests to the host and its timing bytes and messages, marks,
// the conductor, the want-to-send pass-throughs, and the interrupt-pending rule.
#include <map>

#include "tests/emulator/mpu_rig.h"

namespace pellar::test {
namespace {

using namespace mpu;

class Play : public MpuRig {
 protected:
  // Track mask, clear play counters, start play; the acknowledgements read.
  void start(uint8_t tracks, bool conductor = false) {
    command(0xEC);
    data({tracks});
    command(conductor ? 0x8F : 0x8E);
    command(0xB8);
    command(0x08);
    replies();
    midi.take();  // All Notes Off of B8h
  }
  // Ticks until MIDI output appears (0: it has already); -1 after `limit`.
  int ticksUntilMidi(int limit = 100000) {
    if (!midi.bytes.empty()) return 0;
    for (int i = 1; i <= limit; ++i) {
      mpu::TimerTick(d, false);
      if (!midi.bytes.empty()) return i;
    }
    return -1;
  }
};

TEST_F(Play, TrackDataIsPlayedAfterItsTimingByte) {
  struct Case {
    const char* what;
    Bytes answer;
    int ticks;  // from the answer to the output
    Bytes midi;
    bool interrupts = true;  // PELLAR interrupts the host
  } cases[] = {
      {"five clocks", {5, 0x90, 0x3C, 0x40}, ticksBetween(1, 6), {0x90, 0x3C, 0x40}},
      {"five clocks, polled", {5, 0x90, 0x3C, 0x40}, ticksBetween(1, 6), {0x90, 0x3C, 0x40}, false},
      {"a timing byte of 0: with the end of interrupt, at the next tick", {0, 0xC3, 0x05}, 1, {0xC3, 0x05}},
      {"a timing byte of 0, polled: at once", {0, 0xC3, 0x05}, 0, {0xC3, 0x05}, false},
      {"a mark", {2, 0xF8}, -1, {}},
      {"more than eight bytes: the rest is ignored",
       {1, 0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       ticksBetween(1, 2),
       {0x90, 1, 2, 0x90, 3, 4, 0x90, 5, 6}},
      {"hundreds of bytes more: still only the first eight",
       [] {
         Bytes b{1, 0x90, 0x3C, 0x40};
         b.resize(4 + 300, 0x01);
         return b;
       }(),
       ticksBetween(1, 2),
       {0x90, 0x3C, 0x40, 0x90, 1, 1, 0x90, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init();
    SetHostIrq(d, c.interrupts);
    start(0x01);
    EXPECT_EQ(ticksUntilReply(), tickOfClock(1)) << "the first clock asks for data";
    EXPECT_EQ(replies(), Bytes{0xF0});
    for (uint8_t b : c.answer) mpu::WriteData(d, b);
    EXPECT_EQ(ticksUntilMidi(c.ticks < 0 ? ticksBetween(1, 11) : c.ticks), c.ticks);
    EXPECT_EQ(midi.take(), c.midi);
  }
}

TEST_F(Play, RunningStatusInTrackDataSendsTheStoredStatus) {
  start(0x04);
  ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xF2});
  data({1, 0x92, 0x3C, 0x40});
  EXPECT_EQ(ticksUntilReply(), ticksBetween(1, 2)) << "the track asks for its next event when it plays one";
  EXPECT_EQ(midi.take(), (Bytes{0x92, 0x3C, 0x40}));
  EXPECT_EQ(replies(), Bytes{0xF2});
  data({1, 0x3E, 0x41});
  ticksUntilReply();
  EXPECT_EQ(midi.take(), (Bytes{0x92, 0x3E, 0x41}));
}

TEST_F(Play, ATimingOverflowWaits240Clocks) {
  start(0x01);
  ticksUntilReply();
  replies();
  data({0xF8});  // a timing byte of F0h or more ends the reply
  EXPECT_EQ(d.get(kDataState), -1);
  EXPECT_EQ(ticksUntilReply(), ticksBetween(1, 241));
  EXPECT_TRUE(midi.bytes.empty());
}

TEST_F(Play, TheDataEndMarkEndsATrackAndAllEndFollowsTheLast) {
  start(0x03);
  ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xF0});
  data({3, 0xFC});
  EXPECT_EQ(ticksUntilReply(), 1) << "the second track's request follows the answer";
  EXPECT_EQ(replies(), Bytes{0xF1});
  data({6, 0xFC});
  EXPECT_EQ(ticksUntilMidi(), ticksBetween(1, 4) - 1);
  EXPECT_EQ(midi.take(), Bytes{0xFC}) << "the mark goes out as MIDI stop";
  EXPECT_EQ(d.get(kActiveTrackMask), 0x02);
  EXPECT_EQ(ticksUntilReply(), ticksBetween(4, 7));
  EXPECT_EQ(midi.take(), Bytes{0xFC});
  EXPECT_EQ(replies(), Bytes{0xFC}) << "all end";
}

TEST_F(Play, TheConductorRunsItsTempoCommandWhenItAsksForMoreData) {
  start(0x00, true);
  EXPECT_EQ(ticksUntilReply(), tickOfClock(1));
  EXPECT_EQ(replies(), Bytes{0xF9});
  data({3, 0xE0, 50});  // in 3 clocks: tempo 50
  EXPECT_EQ(ticksUntilReply(), ticksBetween(1, 4));
  EXPECT_EQ(d.get(kTempo), 100);
  EXPECT_EQ(mpu::ReadData(d), 0xF9);
  EXPECT_EQ(d.get(kTempo), 50) << "the stored command ran as the request was read";
  EXPECT_EQ(d.get(kQueueUsed), 0) << "its acknowledgement was not queued";
  data({0, 0xFC});  // the conductor's end, at once
  EXPECT_EQ(ticksUntilReply(), 1);
  EXPECT_EQ(replies(), Bytes{0xFC});
  EXPECT_FALSE(d.get(kConductorActive));
  const uint16_t left = d.get(kEventTimers, ClockEventTimer);
  EXPECT_EQ(left, ticksBetween(4, 5) - 1) << "this clock at the old tempo";
  ticks(left);
  // Clock 6 falls five clocks at 100 bpm and one at 50 bpm from the start, 143.36 ticks.
  const int sixth = int((5 * kTicksPerMinute * 50 + kTicksPerMinute * 100) / (120 * 100 * 50));
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), sixth - tickOfClock(5)) << "the next at the new one";
}

TEST_F(Play, WantToSendDataPassesOneMessageForItsChannel) {
  struct Case {
    const char* what;
    Bytes in, midi;
  } cases[] = {
      {"a message", {0x91, 0x40, 0x7F}, {0x91, 0x40, 0x7F}},
      {"running status", {0x41, 0x7F}, {0x91, 0x41, 0x7F}},
      {"a two-byte message", {0xC1, 0x10}, {0xC1, 0x10}},
      {"not a channel message: abandoned", {0xF0, 0x01}, {}},
  };
  // A value that D1h does not select, so the check after each row shows that the old channel came
  // back.
  d.set(kChannel, 6);
  // No init() between the rows: the running status row relies on the 91h stored by the row before
  // it, so their order matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    command(0xD1);
    replies();
    for (uint8_t b : c.in) mpu::WriteData(d, b);
    EXPECT_EQ(midi.take(), c.midi);
    EXPECT_FALSE(d.get(kWsd));
    EXPECT_EQ(d.get(kChannel), 6) << "back to the channel before";
  }
}

TEST_F(Play, WantToSendSystemMessagePassesSysExAndSystemCommon) {
  struct Case {
    Bytes in, midi;
  } cases[] = {
      {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {{0xF2, 0x01, 0x02}, {0xF2, 0x01, 0x02}},
      {{0xF3, 0x05}, {0xF3, 0x05}},
      {{0xF6}, {0xF6}},
  };
  for (const Case& c : cases) {
    command(0xDF);
    replies();
    for (uint8_t b : c.in) mpu::WriteData(d, b);
    EXPECT_EQ(midi.take(), c.midi);
    EXPECT_FALSE(d.get(kWsm));
  }
}

TEST_F(Play, AWantToSendSystemExclusiveMessageHasNoLengthLimit) {
  // Sizes in all, F0h and F7h included, about the 16-bit boundary and well past it.
  for (size_t size : {65535u, 65536u, 65537u, 65538u, 70001u, 200000u}) {
    SCOPED_TRACE(size);
    Bytes message{0xF0};
    while (message.size() < size - 1) message.push_back(uint8_t((message.size() * 13 + 5) & 0x7F));
    message.push_back(0xF7);
    command(0xDF);
    replies();
    for (uint8_t b : message) mpu::WriteData(d, b);
    EXPECT_FALSE(d.get(kWsm)) << "ended by F7h";
    const Bytes sent = midi.take();
    EXPECT_EQ(sent.size(), message.size());
    EXPECT_TRUE(sent == message) << "the message goes out whole, with nothing else";
  }
}

TEST_F(Play, TracksStandStillWhileTheHostHasNotTakenItsInterrupt) {
  SetHostIrq(d, true);
  start(0x01);
  ticksUntilReply();
  EXPECT_TRUE(d.get(kInterruptPending));
  const int16_t counter = d.get(track(0).counter);
  ticks(tickOfClock(50));
  EXPECT_EQ(d.get(track(0).counter), counter) << "no clock counted while the request waits";
  EXPECT_EQ(replies(), Bytes{0xF0});
  data({2, 0x90, 0x3C, 0x40});
  EXPECT_FALSE(d.get(kInterruptPending));
  EXPECT_GT(ticksUntilMidi(ticksBetween(0, 3)), ticksBetween(0, 1));
}

// A host that polls: PELLAR gives it no interrupts, so nothing holds the clock while a request
// waits for its answer, and the host may find several requests waiting.
class PolledPlay : public Play {
 protected:
  void SetUp() override {
    Play::SetUp();
    ASSERT_FALSE(d.get(kHostIrqEnabled));
  }
  void begin(uint8_t tracks) {
    start(tracks);
    now = 0;
  }
  // Runs the clock up to clock k of the play, or until a request waits; what went out
  // meanwhile goes to `played`, by the clock it came at.
  void runTo(int k, bool untilRequest = false) {
    while (now < tickOfClock(k) && !(untilRequest && d.get(kQueueUsed) > 0)) {
      mpu::TimerTick(d, false);
      ++now;
      if (midi.bytes.empty()) continue;
      int clock = 0;
      while (tickOfClock(clock + 1) <= now) ++clock;
      const Bytes b = midi.take();
      played[clock].insert(played[clock].end(), b.begin(), b.end());
    }
  }
  int now = 0;  // ticks since play began
  std::map<int, Bytes> played;
};

TEST_F(PolledPlay, TheClocksBeforeAnAnswerCountAgainstItsTimingByte) {
  begin(0x03);
  runTo(1);
  EXPECT_EQ(replies(), Bytes{0xF0});
  data({5, 0x90, 0x3C, 0x40});  // at once: due at clock 6
  runTo(4);
  EXPECT_EQ(replies(), Bytes{0xF1});
  data({5, 0x91, 0x3E, 0x40});  // three clocks late: due at clock 6 all the same
  runTo(10);
  EXPECT_EQ(played, (std::map<int, Bytes>{{6, {0x90, 0x3C, 0x40, 0x91, 0x3E, 0x40}}}));
}

TEST_F(PolledPlay, AnUnfinishedAnswerIsNeitherPlayedNorAskedForAgain) {
  begin(0x01);
  runTo(1);
  EXPECT_EQ(replies(), Bytes{0xF0});
  data({1, 0x90});  // due at clock 2, but the rest of the message has not come
  runTo(5);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(replies(), Bytes{}) << "no second request";
  data({0x3C, 0x40});
  runTo(6);
  EXPECT_EQ(played, (std::map<int, Bytes>{{6, {0x90, 0x3C, 0x40}}})) << "late, at the next clock";
  EXPECT_EQ(replies(), Bytes{0xF0}) << "and then it asks for the next event, once";
  runTo(12);
  EXPECT_EQ(replies(), Bytes{});
}

TEST_F(PolledPlay, ATimingByteOfZeroPlaysTheTrackItAnswers) {
  begin(0x03);
  runTo(2);  // a request at each clock: both wait
  EXPECT_EQ(mpu::ReadData(d), 0xF0);
  data({0, 0x90, 0x3C, 0x40});
  EXPECT_EQ(mpu::ReadData(d), 0xF1) << "the second request read before the first answer's event went out";
  data({0, 0x91, 0x3E, 0x40});
  EXPECT_EQ(midi.take(), (Bytes{0x90, 0x3C, 0x40, 0x91, 0x3E, 0x40})) << "each with its own answer, at once";
  EXPECT_EQ(replies(), (Bytes{0xF0, 0xF1})) << "each track asks for its next event, once";
  runTo(8);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(replies(), Bytes{});
}

TEST_F(PolledPlay, AnEventThatWentOutLateKeepsItsTrackOnItsBeat) {
  begin(0x01);
  runTo(1);
  EXPECT_EQ(replies(), Bytes{0xF0});
  runTo(7);  // the host answers six clocks late
  for (uint8_t note : {0x3C, 0x3E, 0x40, 0x41}) {
    data({4, 0x90, note, 0x40});  // four clocks after the one before: clocks 5, 9, 13, 17
    runTo(30, true);
    EXPECT_EQ(replies(), Bytes{0xF0});
  }
  EXPECT_EQ(played,
            (std::map<int, Bytes>{
                {8, {0x90, 0x3C, 0x40}}, {9, {0x90, 0x3E, 0x40}}, {13, {0x90, 0x40, 0x40}}, {17, {0x90, 0x41, 0x40}}}))
      << "the first late, at the clock after its answer; the others on time";
}

}  // namespace
}  // namespace pellar::test
