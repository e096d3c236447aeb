// PELLAR's resident image, addressed from offset 0 of its code segment (the paragraph behind
// the PSP): the entry stubs of the handlers and the ResidentConfig block they read, the
// ProgramHashTable, a private stack of 256 bytes, and the emulator's data block at a fixed,
// paragraph-aligned distance, so that it has a real-mode segment of its own.
#pragma once

#include <cstdint>

#include "emulator/data_block.h"
#include "emulator/fields.h"
#include "platform/machine/hostcall.h"

namespace pellar {

// The handlers' entry stubs.
inline constexpr uint16_t kQemmIoCallbackEntry = 0x00;
inline constexpr uint16_t kEmm386IoHandlerEntry = kQemmIoCallbackEntry + pc::kStubSize;
inline constexpr uint16_t kRtcHandlerEntry = kEmm386IoHandlerEntry + pc::kStubSize;
inline constexpr uint16_t kSbIrqHandlerEntry = kRtcHandlerEntry + pc::kStubSize;
inline constexpr uint16_t kTimerHookEntry = kSbIrqHandlerEntry + pc::kStubSize;
inline constexpr uint16_t kExecHookEntry = kTimerHookEntry + pc::kStubSize;

// ResidentConfig. The MPU base port is entry 1's port of EMM386's dispatch table.
namespace cfg {
inline constexpr Word kMpuPort{kExecHookEntry + pc::kStubSize};
inline constexpr Word kDispatchHandler1{after(kMpuPort)};
inline constexpr Word kDispatchPort2{after(kDispatchHandler1)};
inline constexpr Word kDispatchHandler2{after(kDispatchPort2)};
inline constexpr uint16_t kDispatchTable = kMpuPort.offset;
inline constexpr Word kSbPort{after(kDispatchHandler2)};  // 0 = none
inline constexpr Byte kSbIrq{after(kSbPort)};             // 0 = none
inline constexpr Word kSerialPort{after(kSbIrq)};         // 0 = none
inline constexpr Byte kSysexDelays{after(kSerialPort)};
inline constexpr Byte kRa50{after(kSysexDelays)};
inline constexpr Word kOutputMode{after(kRa50)};
// 1: trapped accesses are emulated; 0: they reach the hardware (EMM386). 0 while the clock
// interrupt runs the emulator.
inline constexpr Byte kEmulationActive{after(kOutputMode)};
inline constexpr Byte kAckSbIrq{after(kEmulationActive)};  // SbIrqHandler acknowledges the DSP
inline constexpr Byte kProgramHostIrq{after(kAckSbIrq)};
inline constexpr Byte kProgramVersionFix{after(kProgramHostIrq)};
inline constexpr FarPointer kSavedSbVector{after(kProgramVersionFix)};
inline constexpr FarPointer kSavedInt08{after(kSavedSbVector)};
inline constexpr FarPointer kSavedInt21{after(kSavedInt08)};
inline constexpr Byte kQemmInUse{after(kSavedInt21)};
inline constexpr FarPointer kQemmApi{after(kQemmInUse)};
inline constexpr FarPointer kPreviousQemmCallback{after(kQemmApi)};
inline constexpr Byte kSbIrqSeen{after(kPreviousQemmCallback)};
inline constexpr Dword kSignature{after(kSbIrqSeen)};
inline constexpr Byte kDescriptorMade{after(kSignature)};
// The real-mode data segment; under EMM386, once made, the data descriptor's selector.
inline constexpr Word kDataSegment{after(kDescriptorMade)};
// The interrupted code's stack and the working registers, one slot each, shared by the
// handlers that switch to the private stack; the result byte of a trapped read.
inline constexpr Word kSavedSs{after(kDataSegment)};
inline constexpr Word kSavedSp{after(kSavedSs)};
inline constexpr Word kSavedBp{after(kSavedSp)};
inline constexpr Dword kSavedEax{after(kSavedBp)};
inline constexpr Word kSavedBx{after(kSavedEax)};
inline constexpr Word kSavedDx{after(kSavedBx)};
inline constexpr Word kSavedDs{after(kSavedDx)};
inline constexpr Word kSavedFlags{after(kSavedDs)};
inline constexpr Byte kResultByte{after(kSavedFlags)};
inline constexpr uint16_t kEnd = after(kResultByte);
}  // namespace cfg

namespace cfg {
inline constexpr uint32_t kSignatureValue = 'K' | '7' << 8 | 'Q' << 16 | uint32_t('V') << 24;  // "K7QV"
}  // namespace cfg

// ProgramHashTable: NameHash values of the programs that get MPU-401 interrupts, ended by 0000h.
inline constexpr int kProgramHashCount = 46;
inline constexpr WordArray kProgramHashTable{cfg::kEnd, kProgramHashCount + 1};
inline constexpr uint16_t kHashNoAck = 0xAC2F;
inline constexpr uint16_t kHashVersionFix1 = 0xDE4F, kHashVersionFix2 = 0x703D;

inline constexpr uint16_t kStackSize = 256;
inline constexpr uint16_t kStackBottom = after(kProgramHashTable);
inline constexpr uint16_t kStackTop = kStackBottom + kStackSize;

// The length of the code area (handlers and the flags they read) and the data block's place.
inline constexpr uint16_t kDataDistance = (kStackTop + 15) / 16 * 16;
inline constexpr uint16_t kResidentEnd = kDataDistance + kDataBlockSize;
inline constexpr uint16_t dataSegmentOf(uint16_t codeSegment) { return uint16_t(codeSegment + kDataDistance / 16); }

}  // namespace pellar
