// INT 21h 44h, IOCTL: device information, control data sent to a device through its strategy
// and interrupt routines, input and output status, questions about drives.
#include "platform/dos/files_state.h"

namespace pc {

namespace {
using namespace doserr;

void ioctl(DosFiles::State& s, Regs& r) {
  uint8_t sub = r.al;
  if (sub == 0x08 || sub == 0x09) {  // removable / remote: block devices by drive number
    char drive = r.bl == 0 ? char('A' + currentDriveOf(s.m)) : char('A' + r.bl - 1);
    if (!driveValid(s, drive)) return failWith(r, kInvalidDrive);
    if (sub == 0x08)
      r.ax = 1;  // fixed
    else
      r.dx = 0;
    return;
  }
  if (sub == 0x0E || sub == 0x0F) {  // logical drive map: one letter per drive
    char drive = r.bl == 0 ? char('A' + currentDriveOf(s.m)) : char('A' + r.bl - 1);
    if (!driveValid(s, drive)) return failWith(r, kInvalidDrive);
    r.al = 0;
    return;
  }
  int i = sftIndexOf(s, r.bx);
  if (i < 0) return failWith(r, kInvalidHandle);
  OpenFile& f = s.sft[size_t(i)];
  switch (sub) {
    case 0x00: r.dx = f.info; return;
    case 0x01:
      if (!f.isDevice || r.dh != 0) return failWith(r, kInvalidFunction);
      f.info = uint16_t((f.info & ~dosinfo::kRaw) | (r.dl & dosinfo::kRaw));
      syncSftEntry(s, size_t(i));
      return;
    case 0x02:
    case 0x03: {
      if (!f.isDevice || !(s.m.mem().rw(f.device + dosdev::kHdrAttribute) & dosdev::kAttrIoctl))
        return failWith(r, kInvalidFunction);
      FarPtr device = f.device;
      FarPtr buffer(r.ds, r.dx);
      auto reply = s.devices.request(device, sub == 0x02 ? dosdev::kCmdIoctlInput : dosdev::kCmdIoctlOutput, buffer,
                                     fitCount(buffer, r.cx));
      if (reply.status & dosdev::kStatusError) return failWith(r, deviceError(reply.status));
      r.ax = reply.count;
      return;
    }
    case 0x06:
    case 0x07: {
      bool ready = true;
      if (f.isDevice) {
        FarPtr device = f.device;
        auto reply =
            s.devices.request(device, sub == 0x06 ? dosdev::kCmdInputStatus : dosdev::kCmdOutputStatus, FarPtr(), 0);
        ready = !(reply.status & dosdev::kStatusBusy);
      } else if (sub == 0x06) {
        ready = f.pos < openFileSize(f);
      }
      r.al = ready ? 0xFF : 0x00;
      return;
    }
    case 0x0A:  // remote handle: none are
      r.dx = 0;
      return;
    default: return failWith(r, kInvalidFunction);
  }
}
}  // namespace

void registerIoctlFunction(DosFiles::State& s) {
  s.dos.setFunction(0x44, [&s](Regs& r) { ioctl(s, r); });
}

}  // namespace pc
