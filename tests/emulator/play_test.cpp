// Intelligent-mode play: data requests to the host and its timing bytes and messages, marks,
// the conductor, the want-to-send pass-throughs, and the interrupt-pending rule.
#include "tests/emulator/mpu_rig.h"

namespace pellar::test {
namespace {

using namespace mpu;

constexpr int kClock = 19;  // ticks per MPU clock at timebase 120 and 100 bpm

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
  // Ticks until MIDI output appears; -1 after `limit`.
  int ticksUntilMidi(int limit = 100000) {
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
  } cases[] = {
      {"five clocks", {5, 0x90, 0x3C, 0x40}, 5 * kClock, {0x90, 0x3C, 0x40}},
      {"a timing byte of 0: the next tick", {0, 0xC3, 0x05}, 1, {0xC3, 0x05}},
      {"a mark", {2, 0xF8}, -1, {}},
      {"more than eight bytes: the rest is ignored",
       {1, 0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       kClock,
       {0x90, 1, 2, 0x90, 3, 4, 0x90, 5, 6}},
      {"hundreds of bytes more: still only the first eight",
       [] {
         Bytes b{1, 0x90, 0x3C, 0x40};
         b.resize(4 + 300, 0x01);
         return b;
       }(),
       kClock,
       {0x90, 0x3C, 0x40, 0x90, 1, 1, 0x90, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init();
    start(0x01);
    EXPECT_EQ(ticksUntilReply(), kClock) << "the first clock asks for data";
    EXPECT_EQ(replies(), Bytes{0xF0});
    for (uint8_t b : c.answer) mpu::WriteData(d, b);
    EXPECT_EQ(ticksUntilMidi(c.ticks < 0 ? 10 * kClock : c.ticks), c.ticks);
    EXPECT_EQ(midi.take(), c.midi);
  }
}

TEST_F(Play, RunningStatusInTrackDataSendsTheStoredStatus) {
  start(0x04);
  ticksUntilReply();
  EXPECT_EQ(replies(), Bytes{0xF2});
  data({1, 0x92, 0x3C, 0x40});
  EXPECT_EQ(ticksUntilReply(), kClock) << "the track asks for its next event when it plays one";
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
  EXPECT_EQ(ticksUntilReply(), 240 * kClock);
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
  EXPECT_EQ(ticksUntilMidi(), 3 * kClock - 1);
  EXPECT_EQ(midi.take(), Bytes{0xFC}) << "the mark goes out as MIDI stop";
  EXPECT_EQ(d.get(kActiveTrackMask), 0x02);
  EXPECT_EQ(ticksUntilReply(), 3 * kClock);
  EXPECT_EQ(midi.take(), Bytes{0xFC});
  EXPECT_EQ(replies(), Bytes{0xFC}) << "all end";
}

TEST_F(Play, TheConductorRunsItsTempoCommandWhenItAsksForMoreData) {
  start(0x00, true);
  EXPECT_EQ(ticksUntilReply(), kClock);
  EXPECT_EQ(replies(), Bytes{0xF9});
  data({3, 0xE0, 50});  // in 3 clocks: tempo 50
  EXPECT_EQ(ticksUntilReply(), 3 * kClock);
  EXPECT_EQ(d.get(kTempo), 100);
  EXPECT_EQ(mpu::ReadData(d), 0xF9);
  EXPECT_EQ(d.get(kTempo), 50) << "the stored command ran as the request was read";
  EXPECT_EQ(d.get(kQueueUsed), 0) << "its acknowledgement was not queued";
  data({0, 0xFC});  // the conductor's end, at once
  EXPECT_EQ(ticksUntilReply(), 1);
  EXPECT_EQ(replies(), Bytes{0xFC});
  EXPECT_FALSE(d.get(kConductorActive));
  const uint16_t left = d.get(kEventTimers, ClockEventTimer);
  EXPECT_EQ(left, kClock - 1) << "this clock at the old tempo";
  ticks(left);
  EXPECT_EQ(d.get(kEventTimers, ClockEventTimer), 58000 / (30 * 50)) << "the next at the new one";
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
  d.set(kChannel, 6);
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
  ticks(50 * kClock);
  EXPECT_EQ(d.get(track(0).counter), counter) << "no clock counted while the request waits";
  EXPECT_EQ(replies(), Bytes{0xF0});
  data({2, 0x90, 0x3C, 0x40});
  EXPECT_FALSE(d.get(kInterruptPending));
  EXPECT_GT(ticksUntilMidi(3 * kClock), kClock);
}

}  // namespace
}  // namespace pellar::test
