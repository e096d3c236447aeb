// RawOutByte: MIDI bytes become whole messages (running status kept), System Exclusive
// messages are collected and sent in one burst, with the SysEx delays and the RA-50's
// simulated All Notes Off.
#include <algorithm>
#include <array>

#include "emulator/output/output.h"

namespace pellar::out {

namespace {

constexpr uint8_t kSysexStart = 0xF0, kSysexEnd = 0xF7, kFirstRealTime = 0xF8;
constexpr uint8_t kRoland = 0x41, kMt32Model = 0x16;

// Bytes in a complete message for each status byte; 0 = collect nothing.
constexpr std::array<uint8_t, 256> messageLengths() {
  std::array<uint8_t, 256> t{};
  for (int s = 0x80; s <= 0xBF; ++s) t[size_t(s)] = 3;
  for (int s = 0xC0; s <= 0xDF; ++s) t[size_t(s)] = 2;
  for (int s = 0xE0; s <= 0xEF; ++s) t[size_t(s)] = 3;
  constexpr uint8_t system[16] = {0, 2, 3, 2, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0};
  for (int i = 0; i < 16; ++i) t[size_t(0xF0 + i)] = system[i];
  return t;
}
constexpr std::array<uint8_t, 256> kMessageLengths = messageLengths();

void appendSysex(const SegmentView& d, uint8_t b) {
  uint16_t n = d.get(kSysexBytes);
  d.set(kSysexBuffer, n, b);
  d.set(kSysexBytes, uint16_t(n + 1));
}

// The delay after a SysEx message, in ticks, for the MT-32's first revision.
uint16_t sysexDelayTicks(const SegmentView& d, uint16_t blocks, uint16_t bytes) {
  auto at = [&](unsigned i) { return i < bytes ? d.get(kSysexBuffer, i) : -1; };
  if (blocks == 0 && at(5) == 0x7F) return 1160;
  if (blocks == 0 && at(5) == 0x10 && at(6) == 0x00 && at(7) == 0x04) return 580;
  if (blocks == 0 && at(5) == 0x10 && at(6) == 0x00 && at(7) == 0x01) return 120;
  const uint32_t length = (uint32_t(blocks) * kSysexBufferSize + bytes) & ~1u;
  // The delay field holds 16 s at most: a message of more than 32,763 bytes gets that.
  return uint16_t(std::min<uint32_t>(length * 2 + 8, 0xFFFF));
}

// A status byte below F8h ends the SysEx message being collected.
void finishSysex(const SegmentView& d) {
  appendSysex(d, kSysexEnd);
  const uint16_t bytes = d.get(kSysexBytes), blocks = d.get(kSysexBlocksSent);
  const bool delays = d.get(kSysexDelays) != 0;
  if (delays && blocks == 0 && bytes >= 4 && bytes <= 9 && d.get(kSysexBuffer, 1) == kRoland &&
      d.get(kSysexBuffer, 3) == kMt32Model)
    return;  // a short MT-32 message the first revision cannot take
  SendBytes(d, kSysexBuffer, bytes);
  if (delays) d.set(kSysexDelay, sysexDelayTicks(d, blocks, bytes));
}

// RA-50: Note On with a velocity is recorded in its channel's ring of eight.
void recordNote(const SegmentView& d, unsigned channel, uint8_t note) {
  NoteRecord r = noteRecord(channel);
  uint8_t slot = d.get(r.nextSlot);
  d.set(r.notes, slot, note);
  d.set(r.nextSlot, uint8_t((slot + 1) % kNotesKept));
  uint8_t count = d.get(r.count);
  if (count < kNotesKept) d.set(r.count, uint8_t(count + 1));
}

}  // namespace

void RawOutByte(const SegmentView& d, uint8_t b) {
  if (d.get(kSysexDelays) && d.get(kSysexDelay) != 0) {
    WaitTicks(d.machine(), d.get(kSysexDelay));
    d.set(kSysexDelay, 0);
  }
  if (b >= kFirstRealTime) {
    d.set(kRealTime, b);
    SendBytes(d, ByteArray{kRealTime.offset, 1}, 1);
    return;
  }
  if (d.get(kRunningStatus) == kSysexStart) {
    if (b < 0x80) {
      appendSysex(d, b);
      if (d.get(kSysexBytes) == kSysexBufferSize) {
        SendBytes(d, kSysexBuffer, kSysexBufferSize);
        d.set(kSysexBytes, 0);
        // Stops at FFFFh (64 MiB): wrapped to 0, it would take the buffer for a message's head.
        if (const uint16_t blocks = d.get(kSysexBlocksSent); blocks != 0xFFFF)
          d.set(kSysexBlocksSent, uint16_t(blocks + 1));
      }
      return;
    }
    finishSysex(d);
  }
  if (b >= 0x80) {
    d.set(kMessagePosition, 0);
    d.set(kRunningStatus, b);
    d.set(kMessageLength, kMessageLengths[b]);
    if (b == kSysexStart) {
      d.set(kSysexBytes, 0);
      appendSysex(d, kSysexStart);
      d.set(kSysexBlocksSent, 0);
    }
  }
  const uint16_t length = d.get(kMessageLength);
  if (length == 0) return;
  uint16_t position = d.get(kMessagePosition);
  d.set(kMessage, position, b);
  d.set(kMessagePosition, ++position);
  if (position < length) return;

  const uint16_t status = d.get(kRunningStatus);
  bool send = true;
  if (d.get(kRa50)) {
    if ((status & 0xF0) == 0x90 && d.get(kMessage, 2) != 0) recordNote(d, status & 0x0F, d.get(kMessage, 1));
    if ((status & 0xF0) == 0xB0 && d.get(kMessage, 1) >= 0x7B) {
      SilenceChannel(d, status & 0x0F);
      send = false;
    }
  }
  if (send) SendBytes(d, kMessage, length);
  d.set(kMessagePosition, 1);  // running status: the next data bytes form another message
}

void SilenceChannel(const SegmentView& d, unsigned channel) {
  NoteRecord r = noteRecord(channel);
  const uint8_t count = d.get(r.count);
  for (unsigned i = 0; i < count; ++i) {
    d.set(kNoteOff, 0, uint8_t(0x80 + (channel & 15)));
    d.set(kNoteOff, 1, d.get(r.notes, i));
    d.set(kNoteOff, 2, 0x00);
    SendBytes(d, kNoteOff, 3);
  }
  d.set(r.count, 0);
  d.set(r.nextSlot, 0);
}

}  // namespace pellar::out
