// The 32-byte circular reply queue, read by ReadData.
#include "emulator/mpu/mpu_internal.h"

namespace pellar::mpu {

void QueueByte(const SegmentView& d, uint8_t b) {
  // Swallows just one byte, the acknowledgement of a conductor command that ReadData runs.
  if (d.get(kBlockAck)) {
    d.set(kBlockAck, false);
    return;
  }
  const uint16_t used = d.get(kQueueUsed);
  // Only the first byte into an empty queue interrupts the host; later ones join it silently.
  if (used == 0 && d.get(kHostIrqEnabled)) {
    d.set(kInterruptPending, true);
    RaiseHostIrq(d);
  }
  if (used >= kQueueSize) return;  // full: the byte is lost
  uint16_t position = d.get(kQueuePosition);
  uint16_t slot = uint16_t(position + used);
  // ReadData can leave the position at 32. With 3 bytes used, the slot is 35 - 32 = 3 and the
  // position becomes 0.
  if (position >= kQueueSize) d.set(kQueuePosition, uint16_t(position - kQueueSize));
  if (slot >= kQueueSize) slot = uint16_t(slot - kQueueSize);
  d.set(kQueueUsed, uint16_t(used + 1));
  d.set(kReplyQueue, slot, b);
}

void ClearQueue(const SegmentView& d) {
  d.set(kQueueUsed, 0);
  d.set(kQueuePosition, 0);
}

}  // namespace pellar::mpu
