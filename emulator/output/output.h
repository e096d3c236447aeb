// The MIDI output layer: every byte the emulated MPU-401 sends goes through RawOutByte, which
// assembles messages with running status, collects System Exclusive messages, applies the
// SysEx delays and the simulated All Notes Off of the options, and writes the finished bytes
// to the selected device. All of its state is in the data block `d`.
#pragma once

#include <array>
#include <cstdint>

#include "emulator/fields.h"
#include "emulator/output/output_state.h"

namespace pellar::out {

// The SysEx message that puts the program's name on an MT-32's display, sent by InitOutput.
inline constexpr size_t kDisplayMessageSize = 30;
std::array<uint8_t, kDisplayMessageSize> DisplayMessage();

// Hands over QEMM's API entry for untrapped I/O; a null entry means plain port instructions.
void SetUntrappedIo(const SegmentView& d, pc::FarPtr qemmApi);
void InitOutput(const SegmentView& d, uint16_t mpuPort, uint16_t sbPort, uint16_t serialPort, uint16_t outputMode,
                uint32_t sysexDelays, uint16_t ra50);

void RawOutByte(const SegmentView& d, uint8_t b);
// The first `count` bytes of `buffer` (a field of the data block) to the selected device,
// each after the device says it can take it.
void SendBytes(const SegmentView& d, ByteArray buffer, unsigned count);
// Bit 6 set when the selected device cannot take a byte now.
uint8_t OutputBusy(const SegmentView& d);
void SilenceChannel(const SegmentView& d, unsigned channel);

// UntrappedIo: a port access of this layer, through QEMM's untrapped-I/O calls (1A00h, 1A01h)
// when QEMM does the trapping, else a plain port instruction.
uint8_t UntrappedIn(const SegmentView& d, uint16_t port);
void UntrappedOut(const SegmentView& d, uint16_t port, uint8_t value);

// Busy-waits `ticks` ticks of the 4096 Hz clock: 17 changes of the refresh toggle (bit 4 of
// port 61h) each.
void WaitTicks(pc::Machine& m, uint32_t ticks);

}  // namespace pellar::out
