#include "cdimage/driver.h"

#include "cdimage/read_long.h"
#include "cdimage/resident_layout.h"

namespace trovelle {

using pc::FarPtr;
using pc::Machine;
using pc::Memory;
using pc::Regs;
using namespace pc::dosdev;

uint32_t toRedBook(uint32_t sectors) {
  uint64_t n = uint64_t(sectors) + 150;  // the two-second lead-in
  uint64_t minute = n / 4500;            // 60 seconds of 75 frames
  // The minute is a byte: a volume of 256 minutes or more (about 2.2 GiB) ends, for a program
  // that asks, at the last address a byte can tell, not at one that has wrapped round.
  if (minute > 0xFF) return 74 | (59 << 8) | (0xFF << 16);
  uint32_t second = uint32_t(n % 4500) / 75;
  uint32_t frame = uint32_t(n % 75);
  return frame | (second << 8) | (uint32_t(minute) << 16);
}

void placeDriver(Machine& m, uint16_t seg, uint16_t psp) {
  Memory& mem = m.mem();
  FarPtr base(seg, 0);
  mem.fill(base.linear(), kFirstUnit, 0);
  mem.wd(base + kHdrNext, 0xFFFFFFFFu);
  mem.ww(base + kHdrAttribute, kDeviceAttribute);
  mem.ww(base + kHdrStrategy, kStrategyEntry);
  mem.ww(base + kHdrInterrupt, kInterruptEntry);
  for (uint16_t i = 0; i < 8; ++i) mem.wb(base + uint16_t(kHdrName + i), uint8_t(kDeviceName[i]));
  mem.ww(base + kVarPsp, psp);
  m.placeEntry(
      base + kStrategyEntry, [&m](Regs& r) { strategyRoutine(m, r); }, psp, pc::EntryKind::Far);
  m.placeEntry(
      base + kInterruptEntry, [&m](Regs& r) { interruptRoutine(m, r); }, psp, pc::EntryKind::Far);
}

// There is one slot for the address, so a second strategy call replaces a request not yet
// processed.
void strategyRoutine(Machine& m, Regs& r) { m.mem().wfar(FarPtr(r.cs, kVarRequest), FarPtr(r.es, r.bx)); }

namespace {

// Answers an IOCTL input request from the unit's record; 0 or an error code.
uint8_t ioctlInput(Machine& m, uint16_t seg, FarPtr request, FarPtr unit) {
  Memory& mem = m.mem();
  FarPtr block = mem.rfar(request + kReqTransfer);
  // The control block starts with the code byte, and the answer follows directly behind it.
  FarPtr answer = block + 1;
  switch (mem.rb(block)) {
    case kIoctlHeaderAddress: mem.wfar(answer, FarPtr(seg, 0)); return 0;
    case kIoctlDriveBytes: mem.wb(answer, 0); return 0;
    case kIoctlDeviceStatus: mem.wd(answer, 0); return 0;
    case kIoctlSectorSize:
      mem.wb(answer, 0);  // cooked
      mem.ww(answer + 1, kSectorSize);
      return 0;
    case kIoctlVolumeSize: mem.wd(answer, mem.rd(unit + kUnitVolumeSize)); return 0;
    case kIoctlMediaChanged:
      mem.wb(answer, 1);  // not changed
      return 0;
    case kIoctlAudioDiskInfo:
      mem.wb(answer, 0);      // lowest track
      mem.wb(answer + 1, 0);  // highest track
      mem.wd(answer + 2, mem.rd(unit + kUnitLeadOut));
      return 0;
    case kIoctlAudioTrackInfo:
      mem.wb(answer, 0);                // track number
      mem.wd(answer + 1, 0x00000200u);  // frame 0, second 2, minute 0
      mem.wb(answer + 5, 0x60);         // data track, digital copy permitted
      return 0;
    case kIoctlAudioStatus:
      for (uint16_t i = 0; i < 10; ++i) mem.wb(answer + i, 0);
      return 0;
    default: return kErrUnknownCommand;
  }
}

}  // namespace

void interruptRoutine(Machine& m, Regs& r) {
  // Every register stays as the caller left it: the work below uses its own register sets.
  Memory& mem = m.mem();
  const uint16_t seg = r.cs;
  FarPtr request = mem.rfar(FarPtr(seg, kVarRequest));
  uint8_t unitNumber = mem.rb(request + kReqUnit);
  uint8_t error = 0;
  // Checked before the record is used: behind the last record lies the save buffer, not another
  // unit.
  if (unitNumber >= mem.rw(FarPtr(seg, kVarUnitCount))) {
    error = kErrUnknownUnit;
  } else {
    FarPtr unit(seg, unitOffset(unitNumber));
    switch (mem.rb(request + kReqCommand)) {
      case kCmdIoctlInput: error = ioctlInput(m, seg, request, unit); break;
      case kCmdOpen:
      // Nothing to do: the image was opened at installation and its handle stays open.
      case kCmdClose: break;
      case kCmdReadLong: error = readLong(m, seg, request, unit); break;
      default: error = kErrUnknownCommand; break;
    }
  }
  // The done bit is set on failure too: success gives 0x0100, an unknown unit 0x8101.
  mem.ww(request + kReqStatus, uint16_t(kStatusDone | (error ? kStatusError | error : 0)));
}

}  // namespace trovelle
