// ReadStatus and ReadData: what a program reads from the two ports.
#include "emulator/mpu/mpu.h"
#include "emulator/mpu/mpu_internal.h"
#include "emulator/output/output.h"

namespace pellar::mpu {

namespace {
constexpr uint8_t kStatusIdle = 0x3F, kStatusNotReady = 0x40, kStatusNoData = 0x80;
}

uint8_t ReadStatus(const SegmentView& d) {
  uint8_t status = kStatusIdle;
  if (out::OutputBusy(d) & kStatusNotReady) status |= kStatusNotReady;
  if (d.get(kDeferredCommand) != 0) status |= kStatusNotReady;
  if (d.get(kQueueUsed) == 0) status |= kStatusNoData;
  // The poll itself advances time during a reset, so that a program polling for the reset's
  // acknowledgement sees it end even with the clock interrupt off.
  if (d.get(kResetInProgress)) TimerTick(d, true);
  return status;
}

uint8_t ReadData(const SegmentView& d) {
  uint8_t reply = kAck;
  uint16_t used = d.get(kQueueUsed);
  if (used > 0) {
    uint16_t position = d.get(kQueuePosition);
    if (position >= kQueueSize) position = uint16_t(position - kQueueSize);
    reply = d.get(kReplyQueue, position);
    d.set(kQueuePosition, uint16_t(position + 1));
    d.set(kQueueUsed, --used);
  }
  if (used == 0 && d.get(kHostIrqEnabled)) AckHostIrq(d);

  // A request or an acknowledgement read ends a data reply still coming: nothing more of it
  // is taken.
  const bool newReply = (reply >= kTrackDataRequest && reply <= kTrackDataRequest + 7) ||
                        reply == kConductorRequestMessage || reply == kAllEnd || reply == kClockToHostMessage ||
                        reply == kAck;
  if (newReply) d.set(kReplyOpen, false);
  if (reply >= kTrackDataRequest && reply <= kTrackDataRequest + 7) {
    d.set(kChannel, reply & 7);
    d.set(kDataState, 0);
    d.set(kConductorRequest, false);
  } else if (reply == kConductorRequestMessage) {
    d.set(kDataState, 0);
    d.set(kConductorRequest, true);
    // The conductor's stored command runs now; its acknowledgement is not for the host.
    if (d.get(kConductor.kind) != Overflow) {
      d.set(kBlockAck, true);
      WriteCommand(d, d.get(kConductor.value, 0));
      if (d.get(kParameterCommand) != 0) WriteData(d, d.get(kConductor.value, 1));
    }
    d.set(kConductor.kind, Overflow);
  } else if (reply == kAllEnd || reply == kClockToHostMessage || reply == kAck) {
    d.set(kDataState, -1);
    EoiDispatch(d);
  }
  return reply;
}

}  // namespace pellar::mpu
