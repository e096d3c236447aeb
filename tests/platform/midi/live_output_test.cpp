// The live output between the PC and a device: whole messages in order, each due as far
// after the first as its virtual time is; a full queue that drops only the oldest channel
// messages; the notes left sounding silenced at the end; a PC ahead of the host clock held
// back, and let go by a stop.
#include "platform/midi/live_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace pc {
namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
  MidiKind kind;
  Bytes bytes;
  Nanos deadline;
};

// Keeps what it is sent; while `refuse` is set it takes nothing.
class FakeDevice : public LiveMidiDevice {
 public:
  std::string description() const override { return "the fake device"; }
  bool send(MidiKind kind, std::span<const uint8_t> m, Nanos deadline) override {
    if (refuse) {
      refused = true;
      return false;
    }
    std::lock_guard lock(mutex);
    sent.push_back({kind, Bytes(m.begin(), m.end()), deadline});
    return true;
  }
  void drain() override { drained = true; }

  std::atomic<bool> refuse{false}, refused{false}, drained{false};
  std::mutex mutex;
  std::vector<Sent> sent;
};

void feed(LiveMidiOutput& out, Nanos time, const Bytes& bytes) {
  for (uint8_t b : bytes) out.midiByte(time, b);
}

TEST(LiveMidiOutput, SendsWholeMessagesInOrderAtTheirVirtualTimes) {
  auto owned = std::make_unique<FakeDevice>();
  FakeDevice& device = *owned;
  LiveClock clock(5 * kMillisecond, nullptr);
  LiveMidiOutput out(std::move(owned), clock);
  feed(out, 1000, {0x90, 0x3C, 0x64, 0x3E});  // running status: the second note comes whole
  feed(out, 2000, {0x50});                    // its velocity
  feed(out, 3000, {0x45});                    // a data byte with no note: stray, dropped
  feed(out, 4000, {0xF0, 0x43, 0x01});        // a System Exclusive message cut short...
  feed(out, 5000, {0xF8});                    // ...a real-time byte inside it goes first...
  feed(out, 6000, {0x80, 0x3C, 0x40});        // ...and a status ends it
  feed(out, 7000, {0xF0, 0x41, 0x10, 0xF7});
  EXPECT_EQ(out.finish(), "");
  ASSERT_EQ(device.sent.size(), 7u);
  const Bytes expected[] = {{0x90, 0x3C, 0x64},       {0x90, 0x3E, 0x50}, {0xF8},
                            {0xF0, 0x43, 0x01, 0xF7}, {0x80, 0x3C, 0x40}, {0xF0, 0x41, 0x10, 0xF7},
                            {0x80, 0x3E, 0x40}};
  const Nanos times[] = {1000, 2000, 5000, 6000, 6000, 7000};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(device.sent[i].bytes, expected[i]) << i;
    if (i < 6) {
      EXPECT_EQ(device.sent[i].deadline - device.sent[0].deadline, times[i] - times[0]) << i;
    }
  }
  EXPECT_EQ(device.sent[3].kind, MidiKind::SysEx);  // made whole for the port
  // The note still sounding at the end (60 was let go, 62 was not) is silenced after the last.
  EXPECT_GE(device.sent[6].deadline, device.sent[5].deadline);
  EXPECT_TRUE(device.drained);
}

TEST(LiveMidiOutput, AFullQueueDropsTheOldestChannelMessagesButNoNoteOffNorSysEx) {
  auto owned = std::make_unique<FakeDevice>();
  FakeDevice& device = *owned;
  device.refuse = true;
  LiveClock clock(5 * kMillisecond, nullptr);
  LiveMidiOutput out(std::move(owned), clock, LiveQueueLimits{4, 1 << 20, 2 * kSecond});
  feed(out, 0, {0xB0, 0x07, 0x64});  // the first is offered, refused and held by the sending thread
  while (!device.refused) std::this_thread::yield();
  feed(out, 1, {0x90, 0x40, 0x64});
  feed(out, 2, {0x80, 0x40, 0x00});
  feed(out, 3, {0xF0, 0x7E, 0xF7});
  feed(out, 4, {0x90, 0x41, 0x00});        // a Note Off too; the queue is full
  feed(out, 5, {0xC0, 0x05});              // the Note On at 1 goes
  feed(out, 6, {0x80, 0x42, 0x00});        // the Program Change goes
  feed(out, 7, {0xE0, 0x00, 0x40});        // nothing older to drop: this one goes
  feed(out, 8, {0xF0, 0x7D, 0x01, 0xF7});  // kept past the bound
  device.refuse = false;
  EXPECT_EQ(out.finish(), "the fake device: 3 messages dropped, as it did not keep up");
  std::vector<Bytes> got;
  for (const Sent& s : device.sent) got.push_back(s.bytes);
  EXPECT_EQ(got, (std::vector<Bytes>{{0xB0, 0x07, 0x64},
                                     {0x80, 0x40, 0x00},
                                     {0xF0, 0x7E, 0xF7},
                                     {0x90, 0x41, 0x00},
                                     {0x80, 0x42, 0x00},
                                     {0xF0, 0x7D, 0x01, 0xF7}}));
}

TEST(LiveMidiOutput, ADeviceThatNeverTakesIsGivenUpAfterTheLastDeadline) {
  auto owned = std::make_unique<FakeDevice>();
  owned->refuse = true;
  LiveClock clock(0, nullptr);
  LiveMidiOutput out(std::move(owned), clock, LiveQueueLimits{1024, 1 << 20, 50 * kMillisecond});
  feed(out, 0, {0xF0, 0x01, 0xF7});
  feed(out, 1, {0x80, 0x40, 0x00});
  EXPECT_EQ(out.finish(), "the fake device: 2 messages dropped, as it did not keep up");
}

TEST(LiveClock, HoldsAPcThatRunsAheadBackUntilTheLeadAndLetsGoOnAStop) {
  LiveClock clock(10 * kMillisecond, nullptr);
  Nanos first = clock.deadline(kSecond);
  EXPECT_GE(first - hostNow(), 0);  // due a lead from now
  Nanos later = clock.deadline(kSecond + 60 * kMillisecond);
  EXPECT_EQ(later - first, 60 * kMillisecond);
  clock.pace(later);
  EXPECT_GE(hostNow(), later - clock.lead());  // not before: a lower bound, never a race

  volatile sig_atomic_t stop = 1;
  LiveClock stopped(0, &stop);
  Nanos far = stopped.deadline(0) + 3600 * kSecond;
  stopped.pace(far);  // returns at once
  EXPECT_LT(hostNow(), far);
}

}  // namespace
}  // namespace pc
