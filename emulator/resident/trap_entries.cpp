// The two trap entries and their shared tail. QEMM calls its callback in virtual-8086 mode for
// every trapped port; EMM386 calls its handler in ring 0 for the two ports registered, with
// DS addressing the resident code, where the data block needs a descriptor of its own.
#include "emulator/mpu/mpu.h"
#include "emulator/resident/private_stack.h"
#include "emulator/resident/resident.h"

namespace pellar {

namespace {

constexpr uint16_t kTableAlias = 0x08;  // the descriptor table's own data alias
constexpr uint16_t kDescriptorSize = 8;
constexpr uint8_t kPresent = 0x80, kRing0Data = 0x92;

// Claims the highest free descriptor for the data block; false when none is free.
bool makeDataDescriptor(pc::Machine& m, const SegmentView& code) {
  const uint32_t size = uint32_t(m.readWord(kTableAlias, kTableAlias)) + 1;
  for (uint32_t at = size - kDescriptorSize; at > 0 && at < size; at -= kDescriptorSize) {
    if (m.readByte(kTableAlias, at + 5) & kPresent) continue;
    const uint32_t base = uint32_t(code.get(cfg::kDataSegment)) << 4;
    m.writeWord(kTableAlias, at, kDataBlockSize - 1);
    m.writeWord(kTableAlias, at + 2, uint16_t(base));
    m.writeByte(kTableAlias, at + 4, uint8_t(base >> 16));
    m.writeByte(kTableAlias, at + 5, kRing0Data);
    m.writeByte(kTableAlias, at + 6, 0);
    m.writeByte(kTableAlias, at + 7, 0);
    code.set(cfg::kDataSegment, uint16_t(at));
    code.set(cfg::kDescriptorMade, 1);
    return true;
  }
  return false;
}

}  // namespace

void TrapDispatch(pc::Machine& m, pc::Regs& r, const SegmentView& code) {
  const pc::Regs saved = r;
  const SegmentView data(m, code.get(cfg::kDataSegment));
  const bool dataPort = r.dx == code.get(cfg::kMpuPort);
  if (r.cl != 0) {
    if (dataPort)
      mpu::WriteData(data, r.al);
    else
      mpu::WriteCommand(data, r.al);
  } else {
    code.set(cfg::kResultByte, dataPort ? mpu::ReadData(data) : mpu::ReadStatus(data));
  }
  r = saved;
  if (saved.cl == 0) r.al = code.get(cfg::kResultByte);
}

void QemmIoCallback(pc::Machine& m, pc::Regs& r) {
  const SegmentView code(m, r.cs);
  const uint16_t base = code.get(cfg::kMpuPort);
  if (r.dx != base && r.dx != base + 1) {
    m.farCall(code.get(cfg::kPreviousQemmCallback), r);  // a port of someone else's
    return;
  }
  code.set(cfg::kSavedFlags, r.flags);
  const bool interrupts = m.interruptsEnabled();
  m.cli();
  SwitchToPrivateStack(code, r);
  code.set(cfg::kSavedBx, r.bx);
  code.set(cfg::kSavedDs, r.ds);
  r.ds = r.cs;
  TrapDispatch(m, r, SegmentView(m, r.ds));
  r.ds = code.get(cfg::kSavedDs);
  ReturnToCallerStack(code, r);
  r.bx = code.get(cfg::kSavedBx);
  r.flags = code.get(cfg::kSavedFlags);
  m.restoreInterruptFlag(interrupts);
  r.setCf(false);
}

void Emm386IoHandler(pc::Machine& m, pc::Regs& r) {
  const SegmentView code(m, r.ds);
  if (code.get(cfg::kEmulationActive) != 1) {
    r.setCf(true);  // the access goes to the hardware
    return;
  }
  // Without a descriptor for the data block the access is swallowed; the next one tries again.
  if (code.get(cfg::kDescriptorMade) || makeDataDescriptor(m, code)) TrapDispatch(m, r, code);
  r.setCf(false);
}

}  // namespace pellar
