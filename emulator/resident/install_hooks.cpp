// InstallHooks: INT 08h, INT 21h and INT 70h, and the real-time clock's periodic interrupt at
// 4096 Hz. IRQ 8 stays masked: ExecHook opens it per program.
#include "emulator/resident/resident.h"
#include "platform/dos/dos_call.h"

namespace pellar {

namespace {
constexpr uint16_t kCmosIndex = 0x70, kCmosData = 0x71;
constexpr uint8_t kNmiOff = 0x80, kStatusD = 0x0D;
constexpr uint32_t kBiosRtcWaitFlag = 0x400 + 0xA0;  // 0040:00A0h
}  // namespace

uint8_t ReadCmos(pc::Machine& m, uint8_t index) {
  m.out(kCmosIndex, uint8_t(index | kNmiOff));
  uint8_t v = m.in(kCmosData);
  m.out(kCmosIndex, kStatusD);
  m.in(kCmosData);
  return v;
}

void WriteCmos(pc::Machine& m, uint8_t index, uint8_t value) {
  m.out(kCmosIndex, uint8_t(index | kNmiOff));
  m.out(kCmosData, value);
  m.out(kCmosIndex, kStatusD);
  m.in(kCmosData);
}

void InstallHooks(pc::Machine& m, uint16_t codeSegment) {
  const SegmentView code(m, codeSegment);
  code.set(cfg::kSavedInt08, pc::dosGetVector(m, 0x08));
  pc::dosSetVector(m, 0x08, pc::FarPtr(codeSegment, kTimerHookEntry));
  code.set(cfg::kSavedInt21, pc::dosGetVector(m, 0x21));
  pc::dosSetVector(m, 0x21, pc::FarPtr(codeSegment, kExecHookEntry));

  const bool interrupts = m.interruptsEnabled();
  m.cli();
  // The BIOS's event-wait services leave the periodic interrupt alone while this is set.
  m.mem().wb(kBiosRtcWaitFlag, 1);
  m.out(0xA1, uint8_t(m.in(0xA1) | 0x01));
  // Straight into the table: a DOS call would enable interrupts.
  m.setVector(0x70, pc::FarPtr(codeSegment, kRtcHandlerEntry));
  WriteCmos(m, 0x0B, uint8_t(ReadCmos(m, 0x0B) | 0x40));  // periodic interrupt on
  ReadCmos(m, 0x0C);
  WriteCmos(m, 0x0A, uint8_t((ReadCmos(m, 0x0A) & 0xF0) | 0x04));  // rate 4: 4096 a second
  m.restoreInterruptFlag(interrupts);
}

}  // namespace pellar
