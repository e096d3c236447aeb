// InstallTraps: the trap entries go to the memory manager that the installer found.
#include "emulator/resident/resident.h"

namespace pellar {

namespace {

bool callQemm(pc::Machine& m, pc::FarPtr api, pc::Regs r) {
  m.farCall(api, r);
  return !r.cf();
}

bool installQemmTraps(pc::Machine& m, const SegmentView& code) {
  const pc::FarPtr api = code.get(cfg::kQemmApi);
  const uint16_t base = code.get(cfg::kMpuPort);
  pc::Regs r;
  r.ax = 0x1A07;  // set I/O callback
  r.es = code.segment();
  r.di = kQemmIoCallbackEntry;
  if (!callQemm(m, api, r)) return false;
  const uint16_t ports[2] = {uint16_t(base + 1), base};
  for (int i = 0; i < 2; ++i) {
    r = pc::Regs();
    r.ax = 0x1A09;  // trap port
    r.dx = ports[i];
    if (callQemm(m, api, r)) continue;
    // Refused: nothing of ours may stay behind QEMM's traps once the program has ended.
    for (int j = 0; j < i; ++j) {
      r = pc::Regs();
      r.ax = 0x1A0A;
      r.dx = ports[j];
      callQemm(m, api, r);
    }
    const pc::FarPtr previous = code.get(cfg::kPreviousQemmCallback);
    r = pc::Regs();
    r.ax = 0x1A07;
    r.es = previous.seg;
    r.di = previous.off;
    callQemm(m, api, r);
    return false;
  }
  code.set(cfg::kDataSegment, dataSegmentOf(code.segment()));
  return true;
}

bool installEmm386Traps(pc::Machine& m, const SegmentView& code) {
  const uint16_t base = code.get(cfg::kMpuPort);
  pc::Regs r;
  r.ax = 0x4A15;
  r.bx = 0;
  r.cx = 2;
  r.ds = code.segment();
  r.si = cfg::kDispatchTable;
  r.edx = uint32_t(base + 1) << 16 | base;
  r.di = kDataDistance;
  r.setCf(true);
  m.intr(0x2F, r);
  return !r.cf();
}

}  // namespace

bool InstallTraps(pc::Machine& m, uint16_t codeSegment) {
  const SegmentView code(m, codeSegment);
  return code.get(cfg::kQemmInUse) ? installQemmTraps(m, code) : installEmm386Traps(m, code);
}

}  // namespace pellar
