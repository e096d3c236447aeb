// The emulated MPU-401: the device a program sees behind the two trapped ports (data at the
// base, status/command at base + 1), in intelligent and UART mode. Its state is MpuState in
// the data block `d`; every MIDI byte it makes goes to the output layer's RawOutByte.
//
// Nothing here needs the resident frame: a cleared block of kDataBlockSize bytes anywhere in a
// machine, set up by InitEmulator, takes a byte stream through WriteCommand and WriteData,
// with TimerTick as its clock (a device on the output port, and port 61h for the busy waits,
// make it complete).
#pragma once

#include <cstdint>

#include "emulator/fields.h"
#include "emulator/mpu/mpu_state.h"

namespace pellar::mpu {

// The port entries, one per trapped access.
uint8_t ReadStatus(const SegmentView& d);
uint8_t ReadData(const SegmentView& d);
void WriteCommand(const SegmentView& d, uint8_t command);
void WriteData(const SegmentView& d, uint8_t byte);

// One tick of the 4096 Hz clock; `wait` first busy-waits a tick's length (a status poll
// during a reset).
void TimerTick(const SegmentView& d, bool wait);
// At every program start. Switching interrupts off acknowledges one outstanding first.
void SetHostIrq(const SegmentView& d, bool on);
void SetVersionFix(const SegmentView& d, bool on);

// Once, at installation, after the port traps are in place. `untrappedIo` is QEMM's API entry,
// null under EMM386; the IRQ is not used here. Sends the display message.
void InitEmulator(const SegmentView& d, pc::FarPtr untrappedIo, uint16_t sbPort, uint8_t sbIrq, uint16_t mpuPort,
                  uint16_t serialPort, uint16_t outputMode, uint32_t sysexDelays, uint16_t ra50);
void ResetEmulator(const SegmentView& d);

void ScheduleEvent(const SegmentView& d, unsigned event, uint16_t delay);
void CancelEvent(const SegmentView& d, unsigned event);

}  // namespace pellar::mpu
