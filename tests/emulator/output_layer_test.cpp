// The MIDI output layer: message assembly with running status, real-time bytes, System
// Exclusive collection and its blocks, the SysEx delays with their drop rule, the RA-50's
// simulated All Notes Off, and the display message.
#include <numeric>

#include "tests/emulator/mpu_rig.h"

namespace pellar::test {
namespace {

using namespace out;

// Feeds raw MIDI bytes into the output layer and compares what reaches the recording port, byte
// for byte. The rig's SetUp initialises the data block and throws away the display message, so
// each test starts with an empty recording; raw() pushes bytes in and midi.take() empties the
// recording for the next step. Tests that need SysEx delays or the RA-50 handling call init()
// again with those options. Delay counters and block counts are read straight from the data block
// d.
class OutputLayer : public MpuRig {};

TEST_F(OutputLayer, MessagesGoOutWholeWithTheirStatusByte) {
  struct Case {
    const char* what;
    Bytes in, out;
  } cases[] = {
      {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x40}, {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40}},
      {"two-byte messages", {0xC0, 0x05, 0x06}, {0xC0, 0x05, 0xC0, 0x06}},
      {"real time inside a message", {0x90, 0x3C, 0xF8, 0x40}, {0xF8, 0x90, 0x3C, 0x40}},
      {"real time inside SysEx", {0xF0, 0x41, 0xFA, 0x10, 0xF7}, {0xFA, 0xF0, 0x41, 0x10, 0xF7}},
      {"SysEx ended by a status byte",
       {0xF0, 0x01, 0x02, 0x90, 0x3C, 0x40},
       {0xF0, 0x01, 0x02, 0xF7, 0x90, 0x3C, 0x40}},
      {"a lone F7h and data after it", {0xF7, 0x01, 0x02}, {}},
      {"data bytes with no status", {0x01, 0x02, 0x03}, {}},
      {"system common", {0xF2, 0x01, 0x02, 0xF3, 0x05, 0xF6}, {0xF2, 0x01, 0x02, 0xF3, 0x05, 0xF6}},
      {"undefined status collects nothing", {0xF4, 0x01, 0xF5, 0x02}, {}},
      {"an unfinished message stays back", {0x90, 0x3C}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh data block for each row: a running status left by an earlier one would turn the rows
    // of bare data bytes into messages.
    init();
    raw(c.in);
    EXPECT_EQ(midi.take(), c.out);
  }
}

TEST_F(OutputLayer, LongSysExGoesOutInBlocksOf1024AsItArrives) {
  raw({0xF0});
  // F0h and these 1022 make 1023 bytes, one short of a block; the 11h that follows is the 1024th
  // and sends it. The mask keeps bit 7 clear, since a status byte would end the SysEx.
  for (int i = 0; i < 1022; ++i) raw({uint8_t(i & 0x7F)});
  EXPECT_TRUE(midi.bytes.empty()) << "collected until the buffer is full";
  raw({0x11});
  ASSERT_EQ(midi.bytes.size(), 1024u);
  EXPECT_EQ(midi.bytes[0], 0xF0);
  EXPECT_EQ(midi.bytes[1023], 0x11);
  for (int i = 0; i < 1500; ++i) raw({0x22});
  raw({0xF7});
  Bytes all = midi.take();
  ASSERT_EQ(all.size(), 1024u + 1500 + 1);
  EXPECT_EQ(all.back(), 0xF7);
  // The tail is 1500 bytes and F7h, 1501 in all: one more full block of 1024 and a rest of 477.
  // The count of 2 covers the full blocks, not the rest.
  EXPECT_EQ(d.get(kSysexBlocksSent), 2);
}

struct DelayCase {
  const char* what;
  Bytes message;  // a whole SysEx message
  bool sent;
  uint16_t delay;  // ticks
};

TEST_F(OutputLayer, SysExDelaysHoldBackOutputAndDropShortMt32Messages) {
  init(OutputMpu, 1);
  // The message is 30 bytes long, and 30 * 2 + 8 = 68.
  EXPECT_EQ(d.get(kSysexDelay), 68) << "the display message at start-up";
  // The general rule is two ticks per byte, with the length rounded down to even, plus 8: 5 bytes
  // count as 4 and give 16, 8 bytes give 24. MT-32 messages of fewer than ten bytes are dropped
  // and cost no delay; the longer ones here have fixed delays chosen by their address bytes.
  const DelayCase cases[] = {
      {"short MT-32 message (4 bytes)", {0xF0, 0x41, 0x10, 0x16}, false, 0},
      {"short MT-32 message (9 bytes)", {0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x04, 0xF7}, false, 0},
      {"an MT-32 message of 10 bytes", {0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x04, 0x01, 0xF7}, true, 580},
      {"byte 5 is 7Fh (all parameters reset)",
       {0xF0, 0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x01, 0xF7},
       true,
       1160},
      {"system area 10 00 01", {0xF0, 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x01, 0x05, 0x5A, 0xF7}, true, 120},
      {"another maker", {0xF0, 0x43, 0x10, 0x16, 0xF7}, true, 5 / 2 * 2 * 2 + 8},
      {"by length, rounded down to even", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0x00, 0xF7}, true, 8 * 2 + 8},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the next row would first wait out the delay left by the one before.
    d.set(kSysexDelay, 0);
    raw(c.message);
    EXPECT_EQ(midi.take(), c.sent ? c.message : Bytes{});
    EXPECT_EQ(d.get(kSysexDelay), c.delay);
  }
}

// A SysEx message of `size` bytes in all, F0h and F7h included, whose bytes after F0h begin
// with `head`; the rest counts up.
Bytes longSysex(size_t size, const Bytes& head = {}) {
  Bytes b{0xF0};
  b.insert(b.end(), head.begin(), head.end());
  while (b.size() < size - 1) b.push_back(uint8_t(b.size() * 7 & 0x7F));
  b.push_back(0xF7);
  return b;
}

// Beyond its first block of 1024 a message is timed by its length alone, up to the longest
// delay the field holds.
TEST_F(OutputLayer, SysExDelaysOfMessagesLongerThanABlock) {
  init(OutputMpu, 1);
  const Bytes mt32Reset = {0x41, 0x10, 0x16, 0x12, 0x7F};
  const DelayCase cases[] = {
      {"two blocks and a tail", longSysex(3000), true, 3000 * 2 + 8},
      {"an odd length rounds down", longSysex(2049), true, 2048 * 2 + 8},
      {"exactly one block and F7h", longSysex(1025), true, 1024 * 2 + 8},
      {"byte 5 of 7Fh counts only in the first block", longSysex(1500, mt32Reset), true, 1500 * 2 + 8},
      {"an MT-32 message of many blocks is not dropped", longSysex(5000, {0x41, 0x10, 0x16}), true, 5000 * 2 + 8},
      {"the longest delay that fits", longSysex(32763), true, 32762 * 2 + 8},
      {"longer: held at the longest", longSysex(32764), true, 0xFFFF},
      {"far longer", longSysex(70001), true, 0xFFFF},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.what);
    d.set(kSysexDelay, 0);
    raw(c.message);
    EXPECT_EQ(midi.take(), c.message);
    EXPECT_EQ(d.get(kSysexDelay), c.delay);
  }
}

TEST_F(OutputLayer, TheBlockCountOfAVeryLongMessageStopsAtItsLargest) {
  init(OutputMpu, 1);
  raw({0xF0});
  d.set(kSysexBlocksSent, 0xFFFE);  // 64 MiB sent already
  const Bytes blocks(1023 + 1024, 0x55);
  raw(blocks);
  EXPECT_EQ(d.get(kSysexBlocksSent), 0xFFFF);
  // A tail that would be a short MT-32 message at the head of a message.
  const Bytes tail = {0x00, 0x41, 0x10, 0x16, 0x12, 0x7F, 0xF7};
  raw(tail);
  Bytes want{0xF0};
  want.insert(want.end(), blocks.begin(), blocks.end());
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(midi.take(), want) << "the tail is not dropped";
  EXPECT_EQ(d.get(kSysexDelay), 0xFFFF) << "nor taken for an MT-32 reset";
}

TEST_F(OutputLayer, WithoutSysExDelaysNothingIsDroppedOrDelayed) {
  ASSERT_EQ(d.get(kSysexDelay), 0);
  // With delays on, the second message would be dropped as a short MT-32 one; here both pass
  // unchanged.
  for (const Bytes& message : {Bytes{0xF0, 0x41, 0x10, 0x16, 0x12, 0x7F, 0xF7}, Bytes{0xF0, 0x41, 0x10, 0x16, 0xF7}}) {
    raw(message);
    EXPECT_EQ(midi.take(), message);
    EXPECT_EQ(d.get(kSysexDelay), 0);
  }
}

TEST_F(OutputLayer, TheNextByteWaitsOutTheDelayAndTheClockCountsItDown) {
  init(OutputMpu, 1);
  d.set(kSysexDelay, 40);
  ticks(10);  // the clock interrupt counts down while no output is made
  EXPECT_EQ(d.get(kSysexDelay), 30);
  const pc::Nanos before = m.clock().now();
  // A real-time byte is not collected, but it too has to wait out the 30 ticks that are left.
  raw({0xFE});
  const pc::Nanos waited = m.clock().now() - before;
  EXPECT_EQ(d.get(kSysexDelay), 0);
  EXPECT_EQ(midi.take(), Bytes{0xFE});
  // 17 changes of the refresh toggle (15 us each) per tick.
  EXPECT_GE(waited, 30 * 17 * pc::Port61::kRefreshHalfPeriod);
  // A tick is 17 * 15 = 255 us, so the wait must lie between 30 ticks (7.65 ms) and 31 ticks
  // (7.905 ms).
  EXPECT_LT(waited, 31 * 17 * pc::Port61::kRefreshHalfPeriod);
}

TEST_F(OutputLayer, Ra50AllNotesOffBecomesNoteOffForEachRecordedNote) {
  init(OutputMpu, 0, 1);
  raw({0x91, 60, 0x40, 64, 0x40});  // two notes on channel 2, running status
  raw({0x91, 67, 0x00});            // velocity 0: sent, not recorded
  EXPECT_EQ(midi.take(), (Bytes{0x91, 60, 0x40, 0x91, 64, 0x40, 0x91, 67, 0x00}));
  // Controller 7Bh is All Notes Off. It is not sent itself; a note-off with velocity 0 goes out
  // for each recorded note, in the order they were recorded.
  raw({0xB1, 0x7B, 0x00});
  EXPECT_EQ(midi.take(), (Bytes{0x81, 60, 0x00, 0x81, 64, 0x00}));
  raw({0xB1, 0x7B, 0x00});
  EXPECT_EQ(midi.take(), Bytes{}) << "nothing left to silence";
  raw({0xB1, 0x07, 0x64});
  EXPECT_EQ(midi.take(), (Bytes{0xB1, 0x07, 0x64})) << "other controllers pass";

  // A channel holds eight notes. Notes 50 to 57 fill the places and 58 overwrites the first, so
  // the note-offs come as 58, 51, 52 and on to 57, and 50 gets none.
  for (uint8_t note = 50; note < 59; ++note) raw({0x93, note, 0x40});  // nine notes
  midi.take();
  raw({0xB3, 0x7F, 0x00});  // Poly On is a channel-mode message too
  Bytes off = midi.take();
  ASSERT_EQ(off.size(), 8u * 3);
  EXPECT_EQ(off[1], 58) << "the ninth note took the first one's place";
  for (size_t i = 1; i < 8; ++i) EXPECT_EQ(off[i * 3 + 1], 50 + i);
}

TEST_F(OutputLayer, WithoutRa50AllNotesOffPasses) {
  raw({0x90, 60, 0x40, 0xB0, 0x7B, 0x00});
  EXPECT_EQ(midi.take(), (Bytes{0x90, 60, 0x40, 0xB0, 0x7B, 0x00}));
}

TEST_F(OutputLayer, TheDisplayMessageNamesTheProgramWithRolandsChecksum) {
  auto message = DisplayMessage();
  const Bytes head = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), message.begin()));
  EXPECT_EQ(std::string(message.begin() + 8, message.begin() + 28), "    Pellar v1.9     ");
  // Bytes 5 to 28: three of address, twenty of text and the checksum. F0h, the maker, device and
  // model bytes and the closing F7h stay out of the sum.
  const unsigned sum = std::accumulate(message.begin() + 5, message.begin() + 29, 0u);
  EXPECT_EQ(sum % 128, 0u) << "address, text and checksum add up to a multiple of 128";
  EXPECT_EQ(message.back(), 0xF7);

  // Called directly because init() would empty the recording and lose the message under test.
  mpu::InitEmulator(d, pc::FarPtr(), 0x220, 5, 0x330, 0, OutputMpu, 0, 0);
  EXPECT_EQ(midi.take(), Bytes(message.begin(), message.end())) << "sent by the initialisation";
}

// QEMM's untrapped I/O: a read is AX = 1A00h with the port in DX (the byte comes back in BL),
// a write AX = 1A01h with DX and BL.
TEST_F(OutputLayer, UnderQemmEveryPortAccessGoesThroughItsApi) {
  struct Call {
    uint16_t ax, dx;
    uint8_t bl;
  };
  std::vector<Call> calls;
  const pc::FarPtr api(0x3000, 0);
  m.placeEntry(api, [&](pc::Regs& r) {
    calls.push_back({r.ax, r.dx, r.bl});
    // Bit 6 clear means ready, so one status read is enough before each write.
    if (r.ax == 0x1A00) r.bl = 0x3F;  // ready
    r.setCf(false);
  });
  // SetUp initialised with a null entry, which means plain port instructions; this switches the
  // output over to the API.
  SetUntrappedIo(d, api);
  raw({0xF8});
  EXPECT_EQ(OutputBusy(d) & 0x40, 0);
  // A status read and the write for F8h, then the status read made by OutputBusy.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].ax, 0x1A00);
  EXPECT_EQ(calls[0].dx, 0x331);
  EXPECT_EQ(calls[1].ax, 0x1A01);
  EXPECT_EQ(calls[1].dx, 0x330);
  EXPECT_EQ(calls[1].bl, 0xF8);
  EXPECT_EQ(calls[2].ax, 0x1A00);
  EXPECT_TRUE(midi.bytes.empty()) << "no plain port instruction";
}

}  // namespace
}  // namespace pellar::test
