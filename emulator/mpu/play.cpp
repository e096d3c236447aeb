// Intelligent-mode play: the MPU clock counts the tracks and the conductor down, plays what
// falls due and asks the host for the next data, one request per end of interrupt.
#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {
constexpr int16_t kOverflowClocks = 0xF0;
constexpr uint8_t kDataEnd = 0xFC;
constexpr uint32_t kClockDividend = 58000;
}  // namespace

uint16_t ClockPeriod(const SegmentView& d) {
  // The product of two bytes is at most 65025, so it fits 16 bits. A tempo of 0 gives 0, which
  // stops the clock.
  const uint16_t product = uint16_t(d.get(kTimebase) * d.get(kTempo));
  return product ? uint16_t(kClockDividend / product) : 0;
}

void ClockEvent(const SegmentView& d) {
  if (!d.get(kMode)) return;  // UART mode: the clock stops
  // While an interrupt is pending all counters stand still, but the clock event is still rearmed
  // below.
  if (!d.get(kInterruptPending)) {
    for (unsigned n = 0; n < kTracks; ++n) {
      if (!(d.get(kActiveTrackMask) & (1u << n))) continue;
      const int16_t counter = int16_t(d.get(track(n).counter) - 1);
      d.set(track(n).counter, counter);
      if (counter <= 0) UpdateTrack(d, n);
    }
    if (d.get(kConductorActive)) {
      const int16_t counter = int16_t(d.get(kConductor.counter) - 1);
      d.set(kConductor.counter, counter);
      if (counter <= 0) UpdateConductor(d);
    }
    if (d.get(kClockToHost)) {
      const uint8_t counter = uint8_t(d.get(kClockToHostCounter) + 1);
      d.set(kClockToHostCounter, counter);
      // The count runs up, so a new rate applies at the next clock; a rate of 0 makes a request on
      // every clock.
      if (counter >= d.get(kClockToHostRate)) {
        d.set(kClockToHostCounter, 0);
        d.set(kRequestMask, uint16_t(d.get(kRequestMask) | kClockToHostBit));
      }
    }
  }
  if (!d.get(kInterruptPending) && d.get(kRequestMask) != 0) EoiHandler(d);
  CancelEvent(d, ClockEventTimer);
  // The period is worked out anew each time, so a tempo or timebase change takes effect from the
  // next clock event.
  if (uint16_t period = ClockPeriod(d)) ScheduleEvent(d, ClockEventTimer, period);
}

void UpdateTrack(const SegmentView& d, unsigned n) {
  // Goes before the mask is read, because a data end clears the track's active bit and no more
  // data may then be requested.
  TrackOut(d, n);
  const uint8_t active = d.get(kActiveTrackMask);
  if (active & (1u << n)) {
    d.set(track(n).byteCount, 0);
    d.set(track(n).kind, Overflow);
    // The host has 240 clocks to reply. If none comes, the empty buffer falls due, sends nothing
    // and the request is made again.
    d.set(track(n).counter, kOverflowClocks);
    d.set(kRequestMask, uint16_t(d.get(kRequestMask) | (1u << n)));
  } else if (active == 0 && !d.get(kConductorActive)) {
    d.set(kRequestMask, uint16_t(d.get(kRequestMask) | kAllEndBit));
  }
}

void UpdateConductor(const SegmentView& d) {
  if (d.get(kConductor.value, 0) == kDataEnd) {
    // Wiped so that the old end mark does not stop the conductor again when it is next activated.
    d.set(kConductor.value, 0, 0);
    d.set(kConductorActive, false);
    uint16_t requests = uint16_t(d.get(kRequestMask) & ~kConductorRequestBit);
    if (d.get(kActiveTrackMask) == 0) requests |= kAllEndBit;
    d.set(kRequestMask, requests);
    return;
  }
  d.set(kConductor.byteCount, 0);
  d.set(kConductor.counter, kOverflowClocks);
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
  if (d.get(kSendNow)) {
    // A timing byte of 0: the event goes out at the next tick.
    d.set(kEoiScheduled, true);
    ScheduleEvent(d, EoiHandlerTimer, 1);
  } else if (!d.get(kEoiScheduled)) {
    EoiHandler(d);
  }
}

void EoiHandler(const SegmentView& d) {
  d.set(kEoiScheduled, false);
  if (d.get(kSendNow)) {
    d.set(kSendNow, false);
    // The reply's timing byte was 0, so its event is played here without waiting for a clock; the
    // flag tells whose reply it was.
    if (d.get(kConductorRequest))
      UpdateConductor(d);
    else
      UpdateTrack(d, d.get(kChannel));
  }
  // Cleared before QueueByte, which sets it again if the new request raises an interrupt.
  d.set(kInterruptPending, false);
  // Read after the updates above, since they can add or remove request bits.
  const uint16_t requests = d.get(kRequestMask);
  if (!d.get(kPlaying) || requests == 0) return;
  unsigned i = 0;
  while (!(requests & (1u << i))) ++i;
  // The lowest bit wins, so tracks go before the conductor: bit 2 gives F2h, bit 9 F9h, bit 12 FCh
  // and bit 13 FDh. The other bits wait for a later call.
  QueueByte(d, uint8_t(kTrackDataRequest + i));
  d.set(kRequestMask, uint16_t(d.get(kRequestMask) & ~(1u << i)));
}

}  // namespace pellar::mpu
