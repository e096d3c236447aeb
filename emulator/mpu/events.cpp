// The EventTimers and TimerTick: three countdowns in ticks of the 4096 Hz clock for the
// MPU clock (ClockEvent), the end of a reset (ResetDone) and the end of interrupt (EoiHandler).
#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {
void runEvent(const SegmentView& d, unsigned e) {
  switch (e) {
    case ClockEventTimer: ClockEvent(d); break;
    case ResetDoneTimer: ResetDone(d); break;
    case EoiHandlerTimer: EoiHandler(d); break;
    default: break;
  }
}
}  // namespace

void ScheduleEvent(const SegmentView& d, unsigned e, uint16_t delay) {
  if (delay != 0) {
    d.set(kEventTimers, e, delay);
    return;
  }
  // A delay of 0 means at once: the clock at the next tick, the other two right now.
  if (e == ClockEventTimer) {
    d.set(kEventTimers, e, 1);
    return;
  }
  runEvent(d, e);
  d.set(kEventTimers, e, 0);
}

void CancelEvent(const SegmentView& d, unsigned e) { d.set(kEventTimers, e, 0); }

void TimerTick(const SegmentView& d, bool wait) {
  if (wait) out::WaitTicks(d.machine(), 1);
  if (uint16_t delay = d.get(out::kSysexDelay)) d.set(out::kSysexDelay, uint16_t(delay - 1));
  for (unsigned e = 0; e < kEventTimers.count; ++e) {
    uint16_t t = d.get(kEventTimers, e);
    if (t == 0) continue;
    d.set(kEventTimers, e, --t);
    if (t == 0) runEvent(d, e);
  }
}

}  // namespace pellar::mpu
