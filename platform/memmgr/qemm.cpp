/*
 * Answers the manager's API calls and routes trapped port accesses to a callback in simulated
 * memory. A program reads the API address through the device, sets its callback and marks ports as
 * trapped. The port bus then hands accesses to those ports to trappedIn or trappedOut, which
 * far-call the callback and let its carry flag choose between its answer and the device models.
 */
#include "platform/memmgr/qemm.h"

namespace pc {

namespace {
// In the manager's segment: the device, then the two entry stubs.
constexpr uint16_t kDeviceOff = 0x0000;
constexpr uint16_t kApiOff = 0x0040;
constexpr uint16_t kCallbackOff = 0x0048;

// Two decimal digits, one per nibble: 49 gives 49h, and version 8.03 becomes 0803h. Hundreds are
// dropped.
uint8_t bcd(uint8_t v) { return uint8_t((v / 10 % 10) << 4 | (v % 10)); }
}  // namespace

Qemm::Qemm(Machine& m, FarPtr nulDevice, uint8_t major, uint8_t minor)
    : m_(m),
      version_(uint16_t(bcd(major) << 8 | bcd(minor))),
      traps_(m, *this),
      api_(kManagerSeg, kApiOff),
      ownCallback_(kManagerSeg, kCallbackOff),
      callback_(ownCallback_),
      device_(m, FarPtr(kManagerSeg, kDeviceOff), nulDevice, "QEMM386$", kManagerStubOwner,
              [this](FarPtr buffer, uint16_t count) -> std::optional<uint16_t> {
                if (count < 4) return std::nullopt;
                m_.mem().wfar(buffer, api_);
                return uint16_t(4);
              }) {
  m_.placeEntry(
      api_, [this](Regs& r) { api(r); }, kManagerStubOwner, EntryKind::Far);
  // QEMM's own callback: every trapped access goes to the hardware.
  m_.placeEntry(
      ownCallback_, [](Regs& r) { r.setCf(true); }, kManagerStubOwner, EntryKind::Far);
}

Qemm::~Qemm() { m_.hostCalls().removeOwner(kManagerStubOwner); }

void Qemm::api(Regs& r) {
  r.setCf(false);
  if (r.ah == 0x03) {
    r.bx = version_;
    return;
  }
  switch (r.ax) {
    case 0x1A00: r.bl = m_.inUntrapped(r.dx); return;
    case 0x1A01: m_.outUntrapped(r.dx, r.bl); return;
    case 0x1A06:
      r.es = callback_.seg;
      r.di = callback_.off;
      return;
    case 0x1A07: callback_ = FarPtr(r.es, r.di); return;
    case 0x1A09: traps_.setTrapped(r.dx, true); return;
    case 0x1A0A: traps_.setTrapped(r.dx, false); return;
    default: r.ah = 0x01; r.setCf(true);
  }
}

Regs Qemm::callCallback(uint16_t port, bool write, uint8_t value) {
  Regs r;
  r.dx = port;
  r.cl = write ? 0x04 : 0x00;
  r.al = value;
  r.flags = 0;
  bool wasIf = m_.interruptsEnabled();
  m_.cli();
  // A destructor restores the flag, so it is put back even when an exception such as ProgramEnd
  // leaves through farCall.
  struct Restore {
    Machine& m;
    bool on;
    ~Restore() { m.restoreInterruptFlag(on); }
  } restore{m_, wasIf};
  m_.farCall(callback_, r);
  return r;
}

uint8_t Qemm::trappedIn(uint16_t port) {
  Regs r = callCallback(port, false, 0xFF);
  // inDevice goes behind the interceptor; a plain in() would find the port still trapped and call
  // the callback again.
  return r.cf() ? m_.ports().inDevice(port) : r.al;
}

void Qemm::trappedOut(uint16_t port, uint8_t value) {
  Regs r = callCallback(port, true, value);
  if (r.cf()) m_.ports().outDevice(port, value);
}

}  // namespace pc
