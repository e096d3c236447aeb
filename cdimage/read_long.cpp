#include "cdimage/read_long.h"

#include "cdimage/resident_layout.h"
#include "platform/dos/dos_call.h"

namespace trovelle {

using pc::FarPtr;
using pc::Machine;
using pc::Memory;
using pc::Regs;
using namespace pc::dosdev;

namespace {

void copyWords(Memory& mem, FarPtr to, FarPtr from, uint16_t words) {
  for (uint16_t i = 0; i < words; ++i) mem.ww(to + uint16_t(2 * i), mem.rw(from + uint16_t(2 * i)));
}

uint16_t currentPsp(Machine& m) {
  Regs r;
  r.ah = 0x62;
  return pc::dosCall(m, r).bx;
}

void setCurrentPsp(Machine& m, uint16_t psp) {
  Regs r;
  r.ah = 0x50;
  r.bx = psp;
  pc::dosCall(m, r);
}

// One seek and one read of the image, straight into the caller's buffer. While DOS is busy
// (the redirector may call in the middle of a DOS function) its swappable data area is kept
// in the save buffer around the two calls.
uint8_t readImage(Machine& m, uint16_t seg, uint16_t handle, uint32_t offset, uint16_t bytes, FarPtr buffer) {
  Memory& mem = m.mem();
  FarPtr sda = mem.rfar(FarPtr(seg, kVarSda));
  FarPtr save(seg, mem.rw(FarPtr(seg, kVarSaveBuffer)));
  uint16_t words = mem.rw(FarPtr(seg, kVarSdaWords));
  bool saved = mem.rb(sda + pc::sda::kInDos) != 0;
  if (saved) copyWords(mem, save, sda, words);

  Regs seek;
  seek.ax = 0x4200;
  seek.bx = handle;
  seek.cx = uint16_t(offset >> 16);
  seek.dx = uint16_t(offset);
  pc::dosCall(m, seek);  // its result is not examined: the read decides

  Regs read;
  read.ah = 0x3F;
  read.bx = handle;
  read.cx = bytes;
  read.ds = buffer.seg;
  read.dx = buffer.off;
  read = pc::dosCall(m, read);
  uint8_t result = 0;
  if (read.cf())
    result = kErrReadFault;
  else if (read.ax == 0)
    result = kErrSectorNotFound;
  else if (read.ax != bytes)
    result = kErrReadFault;

  if (saved) copyWords(mem, sda, save, words);
  return result;
}

}  // namespace

uint8_t readLong(Machine& m, uint16_t seg, FarPtr request, FarPtr unit) {
  Memory& mem = m.mem();
  uint16_t count = mem.rw(request + kReqCount);
  if (count > kMaxSectorsPerRead) {
    count = kMaxSectorsPerRead;
    mem.ww(request + kReqCount, count);
  }
  uint16_t bytes = uint16_t(count * kSectorSize);
  if (bytes == 0) return 0;
  uint32_t start = mem.rd(request + kReqStartSector);
  // A start whose byte offset does not fit in 32 bits lies past any image DOS can seek in;
  // cutting it to 32 bits would read some other sector.
  if (start > 0xFFFFFFFFu / kSectorSize) {
    mem.ww(request + kReqCount, 0);
    return kErrSectorNotFound;
  }
  uint32_t offset = start * kSectorSize;

  uint16_t callerPsp = currentPsp(m);
  setCurrentPsp(m, mem.rw(FarPtr(seg, kVarPsp)));
  uint8_t result = readImage(m, seg, mem.rw(unit + kUnitHandle), offset, bytes, mem.rfar(request + kReqTransfer));
  setCurrentPsp(m, callerPsp);

  if (result != 0) mem.ww(request + kReqCount, 0);
  return result;
}

}  // namespace trovelle
