/*
 * Builds the resident image in conventional memory: everything is zeroed, then the entry stubs,
 * the nonzero configuration fields and the hash table go in at their fixed offsets.
 */
#include "emulator/resident/resident.h"

namespace pellar {

namespace {

// Fewer than 46 values would compile, but the zero filling the gap would end the table early.
constexpr uint16_t kProgramHashes[kProgramHashCount] = {
    0xEEC5, 0xD893, 0x4787, 0x423D, 0x7676, 0x4769, 0x40CB, 0xF60B, 0x93C4, 0xDE4F, 0x5C63, 0x0E1C,
    0xBC52, 0xDE19, 0x2A3E, 0xAC2F, 0x4C14, 0xD514, 0xA7B7, 0x25BC, 0xAB4D, 0x17E9, 0x2F6A, 0x46EB,
    0x702F, 0xDF0C, 0x121E, 0xADC4, 0x2717, 0x3A59, 0x4B38, 0x586B, 0xF843, 0xB9FC, 0x45E4, 0x3384,
    0x6CBD, 0x6EC5, 0x1F7E, 0x2F68, 0x1893, 0x7B01, 0x9E0A, 0xF1F6, 0xC490, 0x703D};

}  // namespace

void PlaceResidentImage(pc::Machine& m, uint16_t codeSegment, uint16_t psp) {
  // Must come first, as it would wipe the stubs. Fields not set below start at 0, so with
  // kEmulationActive 0 Emm386IoHandler passes accesses to the hardware.
  m.mem().fill(pc::FarPtr(codeSegment, 0).linear(), kResidentEnd, 0);
  auto place = [&](uint16_t offset, void (*handler)(pc::Machine&, pc::Regs&),
                   pc::EntryKind kind = pc::EntryKind::Interrupt) {
    m.placeEntry(
        pc::FarPtr(codeSegment, offset), [&m, handler](pc::Regs& r) { handler(m, r); }, psp, kind);
  };
  place(kQemmIoCallbackEntry, QemmIoCallback, pc::EntryKind::Far);
  place(kEmm386IoHandlerEntry, Emm386IoHandler);
  place(kRtcHandlerEntry, RtcHandler);
  place(kSbIrqHandlerEntry, SbIrqHandler);
  place(kTimerHookEntry, TimerHook);
  place(kExecHookEntry, ExecHook);

  SegmentView code(m, codeSegment);
  // Both ports share one handler; TrapDispatch tells them apart by DX.
  code.set(cfg::kDispatchHandler1, kEmm386IoHandlerEntry);
  code.set(cfg::kDispatchHandler2, kEmm386IoHandlerEntry);
  code.set(cfg::kAckSbIrq, 1);
  code.set(cfg::kSignature, cfg::kSignatureValue);
  // A real-mode segment, which makeDataDescriptor later replaces with a selector.
  code.set(cfg::kDataSegment, dataSegmentOf(codeSegment));
  for (int i = 0; i < kProgramHashCount; ++i) code.set(kProgramHashTable, unsigned(i), kProgramHashes[i]);
  code.set(kProgramHashTable, kProgramHashCount, 0x0000);
}

}  // namespace pellar
