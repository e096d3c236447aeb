#include <cstring>

#include "cdimage/installer.h"
#include "cdimage/messages.h"
#include "cdimage/resident_layout.h"

namespace trovelle {

using pc::FarPtr;
using pc::Memory;
using pc::Regs;
using namespace pc::dosdev;

namespace {

// A chain longer than this has a loop in it.
constexpr int kMaxChainLength = 1024;

bool hasOurName(const Memory& mem, FarPtr device) {
  for (uint16_t i = 0; i < 8; ++i)
    if (mem.rb(device + uint16_t(kHdrName + i)) != uint8_t(kDeviceName[i])) return false;
  return true;
}

bool looksLikePsp(const Memory& mem, uint16_t seg) {
  return mem.rw(FarPtr(seg, pc::psp::kInt20)) == 0x20CD;  // CD 20: INT 20h
}

void continueAfterUnload(Trovelle& t) {
  print(t, text::kUnloaded);
  Regs r;
  r.ax = 0x4C00;
  pc::dosCall(t.m, r);
}

}  // namespace

int unloadDriver(Trovelle& t) {
  Memory& mem = t.m.mem();
  Regs r;
  r.ah = 0x52;
  r = pc::dosCall(t.m, r);
  FarPtr previous = FarPtr(r.es, r.bx) + pc::lol::kNulDevice;
  FarPtr device = mem.rfar(previous + kHdrNext);
  int steps = 0;
  while (device.off != 0xFFFF && !hasOurName(mem, device) && ++steps < kMaxChainLength) {
    previous = device;
    device = mem.rfar(device + kHdrNext);
  }
  // The driver's process lies four paragraphs below it; anything else of that name is not a
  // TROVELLE that can be ended.
  const uint16_t residentPsp = uint16_t(device.seg - kPspKept / 16);
  if (device.off == 0xFFFF || steps >= kMaxChainLength || !looksLikePsp(mem, residentPsp)) {
    print(t, text::kCannotUnload);
    return 1;
  }

  mem.wfar(previous + kHdrNext, mem.rfar(device + kHdrNext));
  FarPtr continuation = t.m.placeEntry(
      FarPtr(t.psp, kContinuationEntry), [&t](Regs&) { continueAfterUnload(t); }, t.psp);
  mem.ww(FarPtr(residentPsp, pc::psp::kParent), t.psp);
  mem.wfar(FarPtr(residentPsp, pc::psp::kTerminate), continuation);
  r = Regs();
  r.ah = 0x50;
  r.bx = residentPsp;
  pc::dosCall(t.m, r);
  // Ending the driver's process closes its images and frees its memory; DOS then continues at
  // the continuation entry, which ends this run.
  r = Regs();
  r.ax = 0x4C00;
  pc::dosCall(t.m, r);
  throw pc::MachineFault("TROVELLE: DOS returned from ending the resident driver");
}

}  // namespace trovelle
