// The emulator's routines behind its entries, shared by its files.
#pragma once

#include <cstdint>

#include "emulator/fields.h"
#include "emulator/mpu/mpu_state.h"

namespace pellar::mpu {

// The clocks a track waits for a request to be answered before it asks again (a timing
// overflow), and how far below 0 its counter may run while it waits: longer, and it loses the
// rest.
inline constexpr int16_t kOverflowClocks = 0xF0;
inline constexpr int16_t kLatestCounter = -kOverflowClocks;

void QueueByte(const SegmentView& d, uint8_t b);
void ClearQueue(const SegmentView& d);

void ClockEvent(const SegmentView& d);
void UpdateTrack(const SegmentView& d, unsigned n);
void UpdateConductor(const SegmentView& d);
void TrackOut(const SegmentView& d, unsigned n);
void EoiDispatch(const SegmentView& d);
// A whole reply whose timing byte was 0 plays its event now (the end of interrupt does it).
void PlayAnsweredEvent(const SegmentView& d);
void EoiHandler(const SegmentView& d);
void ResetDone(const SegmentView& d);

// Interrupts to the host go through the Sound Blaster, whose line the MPU-401 shares.
void RaiseHostIrq(const SegmentView& d);
void AckHostIrq(const SegmentView& d);

// The ticks until the next clock event for the current timebase and tempo; 0 stops the clock.
// A clock lasts 4096 x 60 / (ticks per quarter note x tempo) ticks exactly: each gets the
// whole ticks of that, and what it falls short goes to the next, so that on average the clock
// keeps the exact period. StartClock makes the first clock of a play count from nothing.
uint16_t NextClockPeriod(const SegmentView& d);
void StartClock(const SegmentView& d);

// All Notes Off on each of the 16 channels.
void AllNotesOff(const SegmentView& d);

}  // namespace pellar::mpu
