// The process part's INT 21h functions and the kernel's other interrupt entries.
#include <cstring>

#include "platform/dos/memory_blocks.h"
#include "platform/dos/process.h"
#include "platform/dos/process_kernel.h"

namespace pc {

using namespace doslayout;

namespace {

void fail(Regs& r, uint16_t error) {
  r.ax = error;
  r.setCf(true);
}

// BX changes only when memory ran out: it then tells the program the largest block it could ask
// for instead.
void failMemory(Regs& r, const mcb::Failure& f) {
  fail(r, f.error);
  if (f.error == doserr::kNoMemory) r.bx = f.largest;
}

}  // namespace

void ProcessKernel::installVectorStubs() {
  auto stub = [&](uint8_t vec, auto fn) {
    FarPtr at(kVectorStubSeg, vectorStubOffset(vec));
    m.setVector(vec, m.placeEntry(at, std::move(fn)));
  };
  stub(0x20, [this](Regs& r) { terminate(r, 0, kExitNormal, 0); });
  // Every call of a program comes this way: straight to the dispatch, with or without the
  // trace (which the configuration fixes before the kernel places its code).
  stub(0x21, trace ? hostTarget<&ProcessKernel::dispatchTraced>(*this) : hostTarget<&ProcessKernel::dispatch>(*this));
  // The terminate address of a process whose parent set none: nothing to continue with.
  stub(0x22, [](Regs&) {});
  defaultTerminate = m.vector(0x22);
  stub(0x23, [this](Regs& r) { terminate(r, 0, kExitCtrlC, 0); });
  stub(0x24, [](Regs& r) { r.al = 3; });  // fail the call
  stub(0x27, [this](Regs& r) { terminate(r, 0, kExitResident, uint16_t((uint32_t(r.dx) + 15) / 16)); });
  stub(0x28, [](Regs&) {});
  stub(0x29, [this](Regs& r) {
    char c = char(r.al);
    dos.files().consoleWrite(std::string_view(&c, 1));
  });
  stub(0x2F, [](Regs&) {});
  // A division overflow in a real program: DOS says so, lets INT 23h see it as a Ctrl-C, and
  // ends the program (exit type 1) whatever the handler answers, as the division cannot be
  // done again.
  m.setVector(0x00, m.placeEntry(FarPtr(kVectorStubSeg, 0x100), [this](Regs& r) {
    dos.files().consoleWrite("\r\nDivide overflow\r\n");
    Regs c = r;
    c.setCf(false);
    m.intr(0x23, c);
    terminate(r, 0, kExitCtrlC, 0);
  }));
}

void ProcessKernel::registerProcessFunctions() {
  Memory& mem = m.mem();
  auto& f = functions;

  f[0x1A] = [this](Regs& r) { dos.setDta(FarPtr(r.ds, r.dx)); };
  f[0x2F] = [this](Regs& r) {
    FarPtr d = dos.dta();
    r.es = d.seg;
    r.bx = d.off;
  };
  f[0x25] = [this](Regs& r) { m.setVector(r.al, FarPtr(r.ds, r.dx)); };
  f[0x35] = [this](Regs& r) {
    FarPtr v = m.vector(r.al);
    r.es = v.seg;
    r.bx = v.off;
  };
  f[0x30] = [this](Regs& r) {
    uint16_t v = config.version;
    r.ax = v;
    r.bx = v == 0xFFFF ? 0 : 0xFF00;  // OEM: Microsoft
    r.cx = 0;
  };
  f[0x33] = [this, &mem](Regs& r) {
    uint32_t flag = sda(sda::kBreakFlag);
    switch (r.al) {
      case 0: r.dl = mem.rb(flag); break;
      case 1: mem.wb(flag, r.dl ? 1 : 0); break;
      case 2: {  // exchange
        uint8_t old = mem.rb(flag);
        mem.wb(flag, r.dl ? 1 : 0);
        r.dl = old;
        break;
      }
      case 5: r.dl = 3; break;  // booted from C:
      case 6:
        r.bx = config.version;
        r.dx = 0;
        break;
      default: r.al = 0xFF; break;
    }
  };
  f[0x00] = [this](Regs& r) { terminate(r, 0, kExitNormal, 0); };
  f[0x4C] = [this](Regs& r) { terminate(r, r.al, kExitNormal, 0); };
  f[0x31] = [this](Regs& r) { terminate(r, r.al, kExitResident, r.dx); };
  f[0x4D] = [this, &mem](Regs& r) { r.ax = mem.rw(sda(sda::kReturnCode)); };
  f[0x50] = [this](Regs& r) { dos.setCurrentPsp(r.bx); };
  f[0x51] = [this](Regs& r) { r.bx = dos.currentPsp(); };
  f[0x62] = f[0x51];
  f[0x52] = [](Regs& r) {
    r.es = kListOfListsSeg;
    r.bx = kListOfListsOff;
  };
  f[0x5D] = [](Regs& r) {
    if (r.al != 0x06) return fail(r, doserr::kInvalidFunction);
    r.ds = kSdaSeg;
    r.si = 0;
    r.cx = kSdaInDosSize;
    r.dx = kSdaAlwaysSize;
  };
  f[0x48] = [this, &mem](Regs& r) {
    auto res = mcb::allocate(mem, kFirstMcbSeg, r.bx, dos.currentPsp());
    if (res)
      r.ax = *res;
    else
      failMemory(r, res.error());
  };
  f[0x49] = [&mem](Regs& r) {
    auto res = mcb::release(mem, kFirstMcbSeg, r.es);
    if (!res) fail(r, res.error().error);
  };
  f[0x4A] = [&mem](Regs& r) {
    auto res = mcb::resize(mem, kFirstMcbSeg, r.es, r.bx);
    if (!res) failMemory(r, res.error());
  };
  f[0x4B] = [this](Regs& r) {
    if (r.al != 0x00 && r.al != 0x01 && r.al != 0x03) return fail(r, doserr::kInvalidFunction);
    execFunction(*this, r);
  };
}

}  // namespace pc
