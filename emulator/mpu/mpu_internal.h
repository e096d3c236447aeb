// The emulator's routines behind its entries, shared by its files.
#pragma once

#include <cstdint>

#include "emulator/fields.h"
#include "emulator/mpu/mpu_state.h"

namespace pellar::mpu {

void QueueByte(const SegmentView& d, uint8_t b);
void ClearQueue(const SegmentView& d);

void ClockEvent(const SegmentView& d);
void UpdateTrack(const SegmentView& d, unsigned n);
void UpdateConductor(const SegmentView& d);
void TrackOut(const SegmentView& d, unsigned n);
void EoiDispatch(const SegmentView& d);
void EoiHandler(const SegmentView& d);
void ResetDone(const SegmentView& d);

// Interrupts to the host go through the Sound Blaster, whose line the MPU-401 shares.
void RaiseHostIrq(const SegmentView& d);
void AckHostIrq(const SegmentView& d);

// The clock event's period in ticks for the current timebase and tempo; 0 stops the clock.
uint16_t ClockPeriod(const SegmentView& d);

// All Notes Off on each of the 16 channels.
void AllNotesOff(const SegmentView& d);

}  // namespace pellar::mpu
