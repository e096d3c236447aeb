// The transmit side of a serial line, worked out from virtual time: bytes leave one per byte
// time, and a byte written while `capacity` bytes are still on their way (the one being sent
// counted) is lost, as on a transmitter whose holding register or FIFO is full. No events are
// needed: the state at any moment follows from when the queue empties.
#pragma once

#include <algorithm>

#include "platform/machine/clock.h"

namespace pc {

class TransmitQueue {
 public:
  explicit TransmitQueue(Nanos byteTime) : byteTime_(byteTime) {}

  // A new rate applies to the bytes written from now on.
  void setByteTime(Nanos t) { byteTime_ = std::max<Nanos>(t, 1); }
  Nanos byteTime() const { return byteTime_; }

  // Bytes not yet completely sent at `now`.
  int pending(Nanos now) const {
    if (now >= emptyAt_) return 0;
    return int((emptyAt_ - now + lastByteTime_ - 1) / lastByteTime_);
  }
  // Queues a byte; false when the queue is full and the byte is lost.
  bool accept(Nanos now, int capacity) {
    if (pending(now) >= capacity) return false;
    emptyAt_ = std::max(now, emptyAt_) + byteTime_;
    lastByteTime_ = byteTime_;
    return true;
  }

 private:
  Nanos byteTime_;
  Nanos lastByteTime_ = 1;
  Nanos emptyAt_ = 0;
};

// One byte on a MIDI cable: a start bit, eight data bits and a stop bit at 31250 baud.
inline constexpr Nanos kMidiByteTime = 320 * kMicrosecond;

}  // namespace pc
