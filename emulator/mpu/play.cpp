// Intelligent-mode play: the MPU clock counts the tracks and the conductor down, plays what
// falls due and asks the host for the next data, one request per end of interrupt.
#include <algorithm>

#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {
constexpr uint8_t kDataEnd = 0xFC;
// 4096 ticks a second x 60 / 4, as the timebase is held divided by 4.
constexpr uint32_t kClockDividend = 4096 * 60 / 4;
}  // namespace

uint16_t NextClockPeriod(const SegmentView& d) {
  const uint16_t product = uint16_t(d.get(kTimebase) * d.get(kTempo));
  if (product == 0) return 0;
  uint32_t carried = d.get(kClockRemainder);
  // After a change of tempo or timebase the same part of a tick, in the new unit.
  if (const uint16_t was = d.get(kClockProduct); was != product) carried = was ? carried * product / was : 0;
  const uint32_t due = kClockDividend + carried;
  d.set(kClockRemainder, uint16_t(due % product));
  d.set(kClockProduct, product);
  return uint16_t(due / product);
}

void StartClock(const SegmentView& d) {
  d.set(kClockRemainder, 0);
  d.set(kClockProduct, 0);
}

namespace {

int16_t countDown(const SegmentView& d, SignedWord counter) {
  int16_t c = d.get(counter);
  if (c > kLatestCounter) d.set(counter, --c);
  return c;
}

// Whether an event due now must wait for the host: the reply that holds it is still coming,
// or it goes out with the end of interrupt, as its timing byte was 0.
bool waitsForHost(const SegmentView& d, unsigned owner) {
  return d.get(kReplyOwner) == owner && (d.get(kReplyOpen) || d.get(kSendNow));
}

// The counter of a track or the conductor that has just asked for data: the overflow's clocks,
// less those its event came late by when it counts from the clock that event was due.
int16_t overflowCounter(const SegmentView& d, unsigned owner, int16_t counter) {
  const uint16_t counted = d.get(kDueCounted);
  d.set(kDueCounted, uint16_t(counted | 1u << owner));
  if (!(counted & 1u << owner) || counter >= 0) return kOverflowClocks;
  return int16_t(kOverflowClocks + std::max<int16_t>(counter, 1 - kOverflowClocks));
}

}  // namespace

void ClockEvent(const SegmentView& d) {
  if (!d.get(kMode)) return;  // UART mode: the clock stops
  if (!d.get(kInterruptPending)) {
    for (unsigned n = 0; n < kTracks; ++n) {
      if (!(d.get(kActiveTrackMask) & (1u << n))) continue;
      if (countDown(d, track(n).counter) <= 0 && !waitsForHost(d, n)) UpdateTrack(d, n);
    }
    if (d.get(kConductorActive) && countDown(d, kConductor.counter) <= 0 && !waitsForHost(d, kConductorBit))
      UpdateConductor(d);
    if (d.get(kClockToHost)) {
      const uint8_t counter = uint8_t(d.get(kClockToHostCounter) + 1);
      d.set(kClockToHostCounter, counter);
      if (counter >= d.get(kClockToHostRate)) {
        d.set(kClockToHostCounter, 0);
        d.set(kRequestMask, uint16_t(d.get(kRequestMask) | kClockToHostBit));
      }
    }
  }
  if (!d.get(kInterruptPending) && d.get(kRequestMask) != 0) EoiHandler(d);
  CancelEvent(d, ClockEventTimer);
  if (uint16_t period = NextClockPeriod(d)) ScheduleEvent(d, ClockEventTimer, period);
}

void UpdateTrack(const SegmentView& d, unsigned n) {
  TrackOut(d, n);
  const uint8_t active = d.get(kActiveTrackMask);
  if (active & (1u << n)) {
    d.set(track(n).byteCount, 0);
    d.set(track(n).kind, Overflow);
    d.set(track(n).counter, overflowCounter(d, n, d.get(track(n).counter)));
    d.set(kRequestMask, uint16_t(d.get(kRequestMask) | (1u << n)));
  } else if (active == 0 && !d.get(kConductorActive)) {
    d.set(kRequestMask, uint16_t(d.get(kRequestMask) | kAllEndBit));
  }
}

void UpdateConductor(const SegmentView& d) {
  if (d.get(kConductor.value, 0) == kDataEnd) {
    d.set(kConductor.value, 0, 0);
    d.set(kConductorActive, false);
    uint16_t requests = uint16_t(d.get(kRequestMask) & ~kConductorRequestBit);
    if (d.get(kActiveTrackMask) == 0) requests |= kAllEndBit;
    d.set(kRequestMask, requests);
    return;
  }
  d.set(kConductor.byteCount, 0);
  d.set(kConductor.counter, overflowCounter(d, kConductorBit, d.get(kConductor.counter)));
  d.set(kRequestMask, uint16_t(d.get(kRequestMask) | kConductorRequestBit));
}

void TrackOut(const SegmentView& d, unsigned n) {
  const TrackBuffer t = track(n);
  const uint16_t kind = d.get(t.kind);
  if (kind == Mark && d.get(t.sysValue) == kDataEnd) {
    out::RawOutByte(d, kDataEnd);
    d.set(kActiveTrackMask, uint8_t(d.get(kActiveTrackMask) & ~(1u << n)));
    d.set(kRequestMask, uint16_t(d.get(kRequestMask) & ~(1u << n)));
  } else if (kind == MidiMessage) {
    const unsigned count = d.get(t.byteCount);
    // Running status is already expanded here: after 90 3C 40, a reply of 3E 40 sets byteCount to
    // 3 and goes out as 90 3E 40.
    for (unsigned i = 0; i < count && i < kValueBytes; ++i) out::RawOutByte(d, d.get(t.value, i));
  }
}

void EoiDispatch(const SegmentView& d) {
  if (d.get(kSendNow) && d.get(kHostIrqEnabled)) {
    // A timing byte of 0: the event goes out at the next tick. A host that polls has no
    // interrupt to end, and the clock runs on meanwhile: there it goes out at once, so that
    // the events of one clock stay together.
    d.set(kEoiScheduled, true);
    ScheduleEvent(d, EoiHandlerTimer, 1);
  } else if (d.get(kSendNow) || !d.get(kEoiScheduled)) {
    EoiHandler(d);
  }
}

void PlayAnsweredEvent(const SegmentView& d) {
  if (!d.get(kSendNow) || d.get(kReplyOpen)) return;
  d.set(kSendNow, false);
  if (const unsigned owner = d.get(kReplyOwner); owner == kConductorBit)
    UpdateConductor(d);
  else
    UpdateTrack(d, owner & 7);
}

void EoiHandler(const SegmentView& d) {
  d.set(kEoiScheduled, false);
  PlayAnsweredEvent(d);
  d.set(kInterruptPending, false);
  const uint16_t requests = d.get(kRequestMask);
  if (!d.get(kPlaying) || requests == 0) return;
  unsigned i = 0;
  while (!(requests & (1u << i))) ++i;
  QueueByte(d, uint8_t(kTrackDataRequest + i));
  d.set(kRequestMask, uint16_t(d.get(kRequestMask) & ~(1u << i)));
}

}  // namespace pellar::mpu
