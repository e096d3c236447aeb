// The emulator's data block: all state of the emulated MPU-401 and of the MIDI output layer,
// one record in the resident image (the output layer's fields, then MpuState and the event
// timers). The handlers reach it through a segment register, so every routine that works on it
// takes a SegmentView of it.
#pragma once

#include <cstdint>

#include "emulator/mpu/mpu_state.h"

namespace pellar {

inline constexpr uint16_t kDataBlockSize = mpu::kMpuStateEnd;

}  // namespace pellar
