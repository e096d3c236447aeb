// The memory manager whose port traps PELLAR uses: QEMM 7.03 or later, found by its device
// QEMM386$, else EMM386 4.46 or later, found by EMMXXXX0 (EMMQXXX0 without expanded memory).
#include "emulator/installer/installer.h"
#include "emulator/resident/resident_layout.h"
#include "platform/dos/dos_call.h"

namespace pellar {

namespace {

// Opens the device `name`, reads `count` bytes with IOCTL input into the I/O buffer (whose
// first byte is `first` beforehand) and closes it; false when the open or the read fails.
enum class DeviceRead { NoDevice, Failed, Done };
DeviceRead ioctlRead(Installer& p, const char* name, uint8_t first, uint16_t count) {
  pc::Memory& mem = p.m.mem();
  mem.writez(pc::FarPtr(p.code, kNameBuffer), name);
  pc::Regs r;
  r.ax = 0x3D00;
  r.ds = p.code;
  r.dx = kNameBuffer;
  r = pc::dosCall(p.m, r);
  if (r.cf()) return DeviceRead::NoDevice;
  const uint16_t handle = r.ax;
  mem.wb(pc::FarPtr(p.code, kIoBuffer), first);
  r = pc::Regs();
  r.ax = 0x4402;
  r.bx = handle;
  r.cx = count;
  r.ds = p.code;
  r.dx = kIoBuffer;
  r = pc::dosCall(p.m, r);
  const bool read = !r.cf() && r.ax == count;
  r = pc::Regs();
  r.ah = 0x3E;
  r.bx = handle;
  pc::dosCall(p.m, r);
  return read ? DeviceRead::Done : DeviceRead::Failed;
}

}  // namespace

bool DetectMemoryManager(Installer& p) {
  const SegmentView code(p.m, p.code);
  switch (ioctlRead(p, "QEMM386$", 0, 4)) {
    case DeviceRead::Failed: return false;
    case DeviceRead::Done: {
      const pc::FarPtr api = p.m.mem().rfar(pc::FarPtr(p.code, kIoBuffer));
      pc::Regs r;
      r.ah = 0x03;
      p.m.farCall(api, r);
      if (r.cf() || r.bx < 0x0703) return false;
      r = pc::Regs();
      r.ax = 0x1A06;
      p.m.farCall(api, r);
      if (r.cf()) return false;
      code.set(cfg::kQemmApi, api);
      code.set(cfg::kPreviousQemmCallback, pc::FarPtr(r.es, r.di));
      code.set(cfg::kQemmInUse, 1);
      return true;
    }
    case DeviceRead::NoDevice: break;
  }
  DeviceRead emm = ioctlRead(p, "EMMXXXX0", 0x02, 2);
  if (emm == DeviceRead::NoDevice) emm = ioctlRead(p, "EMMQXXX0", 0x02, 2);
  if (emm != DeviceRead::Done) return false;
  const uint8_t major = p.m.mem().rb(pc::FarPtr(p.code, kIoBuffer));
  const uint8_t minor = p.m.mem().rb(pc::FarPtr(p.code, kIoBuffer + 1));
  return major > 4 || (major == 4 && minor >= 46);
}

bool AlreadyResident(pc::Machine& m) {
  const uint32_t wanted = cfg::kSignatureValue + 1;
  const uint8_t w[4] = {uint8_t(wanted), uint8_t(wanted >> 8), uint8_t(wanted >> 16), uint8_t(wanted >> 24)};
  const bool interrupts = m.interruptsEnabled();
  m.cli();
  // Every byte address from 0000:0000 to FFFF:000F.
  const std::span<const uint8_t> memory = m.mem().span(0, 0xFFFFF + 4);
  bool found = false;
  for (uint32_t at = 0; at <= 0xFFFFF && !found; ++at)
    found = memory[at] == w[0] && memory[at + 1] == w[1] && memory[at + 2] == w[2] && memory[at + 3] == w[3];
  m.restoreInterruptFlag(interrupts);
  return found;
}

}  // namespace pellar
