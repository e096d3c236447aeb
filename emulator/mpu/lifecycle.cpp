// Initialisation, reset, the per-program settings and the host interrupt.
#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {
// Brings the data block to its starting state, and raises and acknowledges the host's interrupt
// through the Sound Blaster's DSP ports. InitEmulator prepares the output layer and the
// per-program settings, then uses the same ResetEmulator as command FFh. ResetDone runs when the
// reset timer expires and ends that command's waiting period.
constexpr uint16_t kDspWrite = 0x0C, kDspReadStatus = 0x0E;
constexpr uint8_t kDspRaiseIrq = 0xF2;
}  // namespace

void RaiseHostIrq(const SegmentView& d) { d.machine().out(uint16_t(d.get(kSbPort) + kDspWrite), kDspRaiseIrq); }

// The read itself is the acknowledgement; its value is dropped.
void AckHostIrq(const SegmentView& d) { d.machine().in(uint16_t(d.get(kSbPort) + kDspReadStatus)); }

void InitEmulator(const SegmentView& d, pc::FarPtr untrappedIo, uint16_t sbPort, uint8_t /*sbIrq*/, uint16_t mpuPort,
                  uint16_t serialPort, uint16_t outputMode, uint32_t sysexDelays, uint16_t ra50) {
  out::SetUntrappedIo(d, untrappedIo);
  for (unsigned e = 0; e < kEventTimers.count; ++e) CancelEvent(d, e);
  out::InitOutput(d, mpuPort, sbPort, serialPort, outputMode, sysexDelays, ra50);
  ClearQueue(d);
  d.set(kSbPort, sbPort);
  // Must be off before ResetEmulator, which acknowledges an interrupt when it finds this set.
  d.set(kHostIrqEnabled, false);
  d.set(kVersionFix, false);
  ResetEmulator(d);
}

// kHostIrqEnabled and kVersionFix keep their values, so a program's settings outlast the resets it
// sends.
void ResetEmulator(const SegmentView& d) {
  if (d.get(kHostIrqEnabled)) AckHostIrq(d);
  d.set(kMode, true);
  CancelEvent(d, EoiHandlerTimer);
  d.set(kPlayCounterMask, 0xFF);
  d.set(kParameterCommand, 0);
  d.set(kTempo, 100);
  d.set(kTimebase, 30);
  for (Flag f : {kEoiScheduled, kWsd, kWsm, kConductorActive, kConductorRequest, kConductorSetting, kPlaying,
                 kInterruptPending, kBlockAck, kClockToHost})
    d.set(f, false);
  d.set(kDataState, 0);
  d.set(kClockToHostRate, 60);
  d.set(kTrackMask, 0);
  d.set(kActiveTrackMask, 0);
  d.set(kClockToHostCounter, 0);
  StartClock(d);
  ClearQueue(d);
  d.set(kRequestMask, 0);
  d.set(kDueCounted, 0);
  d.set(kReplyOpen, false);
  d.set(kConductor.counter, 0);
  d.set(kConductor.kind, Overflow);
  for (unsigned n = 0; n < kTracks; ++n) {
    d.set(track(n).kind, Overflow);
    d.set(track(n).counter, 0);
  }
}

void ResetDone(const SegmentView& d) {
  // Cleared first, or WriteCommand would treat the waiting command as arriving during a reset and
  // not carry it out.
  d.set(kResetInProgress, false);
  if (uint16_t deferred = d.get(kDeferredCommand)) {
    WriteCommand(d, uint8_t(deferred - 1));
    d.set(kDeferredCommand, 0);
  }
}

void SetHostIrq(const SegmentView& d, bool on) {
  // Tests the old setting, so only a change from on to off touches the DSP.
  if (d.get(kHostIrqEnabled) && !on) AckHostIrq(d);
  d.set(kHostIrqEnabled, on);
}

void SetVersionFix(const SegmentView& d, bool on) { d.set(kVersionFix, on); }

}  // namespace pellar::mpu
