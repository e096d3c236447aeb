// The private 256-byte stack of the handlers that run on the interrupted program's stack
// (RtcHandler, ExecHook, QemmIoCallback): the caller's stack goes into ResidentConfig's slots,
// one set shared by all three, which never interrupt one another.
#pragma once

#include "emulator/fields.h"
#include "emulator/resident/resident_layout.h"
#include "platform/machine/regs.h"

namespace pellar {

inline void SwitchToPrivateStack(const SegmentView& code, pc::Regs& r) {
  code.set(cfg::kSavedSs, r.ss);
  code.set(cfg::kSavedBp, r.bp);
  code.set(cfg::kSavedSp, r.sp);
  r.ss = code.segment();
  r.sp = kStackTop;
}

inline void ReturnToCallerStack(const SegmentView& code, pc::Regs& r) {
  r.ss = code.get(cfg::kSavedSs);
  r.bp = code.get(cfg::kSavedBp);
  r.sp = code.get(cfg::kSavedSp);
}

}  // namespace pellar
