// WriteData: a byte written to the data port goes, in this order, to MIDI (UART mode), to a
// waiting parameter command, to the want-to-send-data or want-to-send-system-message
// pass-through, to the conductor's data reply, or to the data reply of the current track.
#include <algorithm>

#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {

constexpr uint8_t kEndOfExclusive = 0xF7;

void applyParameter(const SegmentView& d, uint16_t command, uint8_t byte) {
  switch (command) {
    case 0xE0: d.set(kTempo, byte); break;
    case 0xE7: d.set(kClockToHostRate, uint8_t(byte >> 2)); break;
    case 0xEC: d.set(kTrackMask, byte); break;
    case 0xED: d.set(kPlayCounterMask, byte); break;
    default: break;  // E1h, E2h, E4h, E6h, EEh, EFh: consumed without effect
  }
}

// A MIDI message for the current channel (commands D0h-D7h).
void wantToSendData(const SegmentView& d, uint8_t byte) {
  const TrackBuffer t = track(d.get(kChannel));
  if (d.get(kWsdStart)) {
    d.set(kWsdStart, false);
    d.set(kPassThroughCount, 0);
    const uint8_t kind = byte & 0xF0;
    if (byte >= 0xF0) {
      // Not a channel message: abandoned, and the byte is not sent.
      d.set(kWsd, false);
      d.set(kChannel, d.get(kPreviousChannel));
      return;
    }
    if (kind == 0xC0 || kind == 0xD0) {
      d.set(t.value, 0, byte);
      d.set(kPassThroughLength, 2);
    } else if (byte >= 0x80) {
      d.set(t.value, 0, byte);
      d.set(kPassThroughLength, 3);
    } else {
      // Running status: the stored status byte goes first; the length stays as it was.
      d.set(kPassThroughCount, 1);
      out::RawOutByte(d, d.get(t.value, 0));
    }
  }
  uint16_t count = d.get(kPassThroughCount);
  const uint16_t length = d.get(kPassThroughLength);
  if (count < length) {
    out::RawOutByte(d, byte);
    d.set(kPassThroughCount, ++count);
  }
  if (count == length) {
    d.set(kWsd, false);
    d.set(kChannel, d.get(kPreviousChannel));
  }
}

// A system message (command DFh): F0h runs until F7h. Its length is 0, no limit: the count
// is not compared then, as a count that wraps would end a message of 65,536 bytes and more.
void wantToSendSystem(const SegmentView& d, uint8_t byte) {
  if (byte == kEndOfExclusive) {
    out::RawOutByte(d, kEndOfExclusive);
    d.set(kWsm, false);
    return;
  }
  if (d.get(kWsdStart)) {
    d.set(kWsdStart, false);
    d.set(kPassThroughCount, 0);
    d.set(kPassThroughLength, byte == 0xF2 ? 3 : byte == 0xF3 ? 2 : byte == 0xF6 ? 1 : 0);
  }
  const uint16_t length = d.get(kPassThroughLength);
  if (length == 0) {
    out::RawOutByte(d, byte);
    return;
  }
  uint16_t count = d.get(kPassThroughCount);
  if (count < length) {
    out::RawOutByte(d, byte);
    d.set(kPassThroughCount, ++count);
  }
  if (count == length) d.set(kWsm, false);
}

// A buffer's byte count goes on counting the bytes a host sends beyond its message, and stops
// at 255: wrapped round, it would take the 257th byte for the first of a new message.
uint8_t countOn(uint8_t count) { return count == 0xFF ? count : uint8_t(count + 1); }

// The timing byte of a data reply for `owner` (a track, or the conductor's bit); false when
// it ends the reply instead.
bool timingByte(const SegmentView& d, SignedWord counter, unsigned owner, uint8_t byte) {
  PlayAnsweredEvent(d);  // the reply before, if its event still waits for the end of interrupt
  if (byte >= 0xF0) {
    d.set(kReplyOpen, false);
    d.set(kDataState, -1);
    EoiDispatch(d);
    return false;
  }
  d.set(kReplyOwner, uint8_t(owner));
  d.set(kReplyOpen, true);
  d.set(kDataState, 1);
  d.set(kSendNow, byte == 0);
  if (d.get(kDueCounted) & 1u << owner) {
    // The counter has run on from the overflow's clocks since the request: those clocks have
    // passed already.
    const int waited = kOverflowClocks - d.get(counter);
    d.set(counter, int16_t(std::max<int>(byte - waited, kLatestCounter)));
  } else {
    d.set(counter, byte);
  }
  return true;
}

// The end of a data reply.
void replyWhole(const SegmentView& d) {
  d.set(kReplyOpen, false);
  EoiDispatch(d);
}

void conductorData(const SegmentView& d, uint8_t byte) {
  const TrackBuffer& c = kConductor;
  const int16_t state = d.get(kDataState);
  if (state == 0) {
    d.set(c.byteCount, 0);
    timingByte(d, c.counter, kConductorBit, byte);
    return;
  }
  if (state != 1 && state != 2) return;
  if (state == 1) d.set(c.kind, byte == 0xF8 || byte == 0xF9 ? Overflow : Command);
  const uint8_t count = d.get(c.byteCount);
  if (count < kValueBytes) d.set(c.value, count, byte);  // bytes past the eighth are ignored
  d.set(c.byteCount, countOn(count));
  if (state == 1 && (byte & 0xF0) == 0xE0) {
    d.set(kDataState, 2);
    return;
  }
  replyWhole(d);
}

void trackData(const SegmentView& d, uint8_t byte) {
  const TrackBuffer t = track(d.get(kChannel));
  const int16_t state = d.get(kDataState);
  if (state == 0) {
    timingByte(d, t.counter, d.get(kChannel), byte);  // the byte count is not cleared here
    return;
  }
  if (state != 1) return;
  uint8_t count = countOn(d.get(t.byteCount));
  d.set(t.byteCount, count);
  uint16_t position = count;
  if (position == 1) {
    const uint8_t kind = byte & 0xF0;
    if (byte >= 0xF0) {
      d.set(t.kind, byte > 0xF7 ? Mark : SysMessage);
      d.set(t.sysValue, byte);
      d.set(kPassThroughLength, 1);
    } else if (kind == 0xC0 || kind == 0xD0) {
      d.set(t.kind, MidiMessage);
      d.set(t.messageLength, 2);
      d.set(kPassThroughLength, 2);
    } else if (byte >= 0x80) {
      d.set(t.kind, MidiMessage);
      d.set(t.messageLength, 3);
      d.set(kPassThroughLength, 3);
    } else {
      // Running status: value[0] still holds the status byte.
      ++position;
      d.set(t.byteCount, ++count);
      d.set(t.kind, MidiMessage);
      d.set(kPassThroughLength, d.get(t.messageLength));
    }
  }
  d.set(kPosition, position);
  if (!(position == 1 && byte >= 0xF0) && position - 1u < kValueBytes) d.set(t.value, position - 1u, byte);
  if (position == d.get(kPassThroughLength)) replyWhole(d);
}

}  // namespace

void WriteData(const SegmentView& d, uint8_t byte) {
  if (!d.get(kMode)) {
    out::RawOutByte(d, byte);
    return;
  }
  if (uint16_t command = d.get(kParameterCommand)) {
    d.set(kParameterCommand, 0);
    applyParameter(d, command, byte);
    return;
  }
  if (d.get(kWsd)) return wantToSendData(d, byte);
  if (d.get(kWsm)) return wantToSendSystem(d, byte);
  if (d.get(kConductorRequest)) return conductorData(d, byte);
  trackData(d, byte);
}

}  // namespace pellar::mpu
