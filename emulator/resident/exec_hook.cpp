// ExecHook (INT 21h): at every program start (4B00h) the program's file name decides whether
// it gets MPU-401 interrupts, the altered version reply and the acknowledgement of Sound
// Blaster interrupts, and whether the clock's IRQ 8 runs. Every other call goes straight to
// the previous handler.
#include "emulator/mpu/mpu.h"
#include "emulator/output/output_state.h"
#include "emulator/resident/private_stack.h"
#include "emulator/resident/resident.h"

namespace pellar {

namespace {

constexpr uint16_t kMaxPath = 128;

uint32_t hashStep(uint32_t h, uint8_t c) {
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 0x20);
  return h * 31 + c;
}

// NameHash of the file-name part of the path at DS:DX, in one pass: the hash starts again
// behind every "\" and ":".
uint16_t fileNameHash(pc::Machine& m, uint16_t segment, uint16_t offset) {
  uint32_t h = 0;
  for (uint16_t i = 0; i < kMaxPath; ++i) {
    uint8_t c = m.readByte(segment, uint16_t(offset + i));
    if (c == 0) break;
    h = c == '\\' || c == ':' ? 0 : hashStep(h, c);
  }
  return uint16_t(h);
}

bool inProgramTable(const SegmentView& code, uint16_t h) {
  for (unsigned i = 0; i < kProgramHashTable.count; ++i) {
    uint16_t entry = code.get(kProgramHashTable, i);
    if ((entry & 0xFF) == 0) return false;
    if (entry == h) return true;
  }
  return false;
}

}  // namespace

uint16_t NameHash(std::string_view name) {
  uint32_t h = 0;
  for (char c : name) {
    if (c == 0) break;
    h = hashStep(h, uint8_t(c));
  }
  return uint16_t(h);
}

void ExecHook(pc::Machine& m, pc::Regs& r) {
  const SegmentView code(m, r.cs);
  if (r.ax != 0x4B00) {
    m.farCall(code.get(cfg::kSavedInt21), r);
    return;
  }
  const bool interrupts = m.interruptsEnabled();
  m.cli();
  SwitchToPrivateStack(code, r);
  code.set(cfg::kSavedEax, r.eax);

  uint8_t ack = 1, hostIrq = 0, versionFix = 0;
  bool listed = false;
  const uint16_t h = fileNameHash(m, r.ds, r.dx);
  if (h != 0) {
    if (h == kHashNoAck) ack = 0;
    if (h == kHashVersionFix1 || h == kHashVersionFix2) versionFix = 1;
    listed = inProgramTable(code, h);
  }
  hostIrq = listed;
  if (code.get(cfg::kOutputMode) == out::OutputSbMidi || code.get(cfg::kSbPort) == 0) hostIrq = 0;
  code.set(cfg::kAckSbIrq, ack);
  code.set(cfg::kProgramHostIrq, hostIrq);
  code.set(cfg::kProgramVersionFix, versionFix);

  // The clock runs only for the programs in the table, or for all when SysEx delays count down;
  // a listed program gets its clock also where it gets no interrupts (SB-MIDI output, no
  // Sound Blaster), so that it can play in intelligent mode by polling.
  uint8_t mask = uint8_t(m.in(0xA1) | 0x01);
  if (listed || code.get(cfg::kSysexDelays)) mask &= uint8_t(~0x01);
  m.out(0xA1, mask);

  {
    const pc::Regs saved = r;
    r.ds = dataSegmentOf(r.cs);
    const SegmentView data(m, r.ds);
    mpu::SetHostIrq(data, hostIrq);
    mpu::SetVersionFix(data, versionFix);
    r = saved;
  }
  r.eax = code.get(cfg::kSavedEax);
  ReturnToCallerStack(code, r);
  m.restoreInterruptFlag(interrupts);
  m.farCall(code.get(cfg::kSavedInt21), r);
}

}  // namespace pellar
