/*
 * Gets a device driver's header address from DOS, then calls the driver's own entry points with
 * request headers built in the program's segment. ioctlInput and readLong share one request area,
 * so each request overwrites the one before; readSectors and readBytes build on readLong and hand
 * long ranges to a callback in buffer-sized pieces. device and unit must be set before a request
 * is made. status keeps the latest driver error, and a later success does not clear it.
 */
#include "platform/programs/cdread_client.h"

#include <algorithm>

namespace pc::cdread {

using namespace dosdev;

namespace {
constexpr uint16_t kRequestSize = 0x20;  // the request area cleared before each request
}  // namespace

// Opens the driver by name and asks it through IOCTL for its header address. The five-byte answer
// is the code followed by a far pointer at offset 1; the block is zeroed first, and a pointer of
// 0:0 counts as not found.
bool Client::findDevice(std::string_view name) {
  auto opened = dos.open(name, dosrt::kRead);
  if (!opened) return false;
  dosrt::OpenHandle handle(dos, *opened);
  Memory& mem = m.mem();
  FarPtr block(psp, kControlBlock);
  mem.fill(block.linear(), 5, 0);
  mem.wb(block, kIoctlHeaderAddress);
  auto asked = dos.ioctlRead(handle.get(), block, 5);
  handle.reset();
  if (!asked) return false;
  device = mem.rfar(block + 1);
  return !(device.off == 0 && device.seg == 0);
}

// The order is the DOS driver protocol: strategy receives the request's address in ES:BX and
// remembers it, then interrupt carries the request out. Both entries are offsets in the header's
// segment.
uint16_t Client::callDriver() {
  Memory& mem = m.mem();
  FarPtr header(device.seg, device.off);
  Regs r;
  r.es = psp;
  r.bx = kRequest;
  m.farCall(FarPtr(device.seg, mem.rw(header + kHdrStrategy)), r);
  Regs i;
  m.farCall(FarPtr(device.seg, mem.rw(header + kHdrInterrupt)), i);
  uint16_t result = mem.rw(FarPtr(psp, uint16_t(kRequest + kReqStatus)));
  if (result & kStatusError) status = result;
  return result;
}

// The block's first byte selects what is asked. The answer lands in the same control block, so it
// must be used before the next call clears it.
uint16_t Client::ioctlInput(uint8_t code, uint16_t blockSize) {
  Memory& mem = m.mem();
  FarPtr req(psp, kRequest), block(psp, kControlBlock);
  mem.fill(req.linear(), kRequestSize, 0);
  mem.fill(block.linear(), 16, 0);
  mem.wb(block, code);
  mem.wb(req + kReqLength, kReqIoctlSize);
  mem.wb(req + kReqUnit, unit);
  mem.wb(req + kReqCommand, kCmdIoctlInput);
  mem.wfar(req + kReqTransfer, block);
  mem.ww(req + kReqCount, blockSize);
  return callDriver();
}

// count goes in as the sectors wanted and comes back as whatever the driver left in that field, on
// errors too, so callers must compare the two.
uint16_t Client::readLong(uint32_t first, uint16_t& count, FarPtr to) {
  Memory& mem = m.mem();
  FarPtr req(psp, kRequest);
  mem.fill(req.linear(), kRequestSize, 0);
  mem.wb(req + kReqLength, kReqReadLongSize);
  mem.wb(req + kReqUnit, unit);
  mem.wb(req + kReqCommand, kCmdReadLong);
  mem.wb(req + kReqAddressing, 0);  // logical (HSG) sector numbers
  mem.wfar(req + kReqTransfer, to.isNull() ? transfer() : to);
  mem.ww(req + kReqCount, count);
  mem.wd(req + kReqStartSector, first);
  mem.wb(req + kReqReadMode, 0);  // cooked
  mem.wb(req + kReqInterleave, 0);
  mem.wb(req + kReqSkip, 0);
  uint16_t result = callDriver();
  count = mem.rw(req + kReqCount);
  return result;
}

// Each piece arrives in the same transfer buffer, so the callback must use it before returning;
// false from it stops the read. Short transfers are continued: if 8 sectors are asked for and 5
// arrive, the next request starts 5 further on.
bool Client::readSectors(uint32_t first, uint64_t count, const std::function<bool(FarPtr, uint16_t)>& piece) {
  // Kept in 64 bits so that running past the last sector number is noticed instead of wrapping to
  // 0.
  uint64_t sector = first;
  while (count > 0) {
    if (sector > 0xFFFFFFFFu) {
      status = kStatusError | kStatusDone | kErrSectorNotFound;  // no sector number for it
      return false;
    }
    uint16_t asked = uint16_t(std::min<uint64_t>(count, sectors));
    uint16_t got = asked;
    uint16_t result = readLong(uint32_t(sector), got);
    if (result & kStatusError) return false;
    // A driver that reports no sectors, or more than there is room for, makes no progress
    // that can be trusted.
    if (got == 0 || got > asked) {
      status = result;
      // The result has no error bit here, so this flag is what tells the caller why the read
      // ended.
      stalled = true;
      return false;
    }
    if (!piece(transfer(), got)) return false;
    sector += got;
    count -= got;
  }
  return true;
}

bool Client::readBytes(uint64_t offset, uint64_t length, const std::function<bool(FarPtr, uint16_t)>& piece) {
  // Without this, length - 1 below would go wrong for an empty range.
  if (length == 0) return true;
  uint64_t first = offset / 2048;
  uint64_t last = (offset + length - 1) / 2048;
  uint64_t skip = offset % 2048;
  uint64_t left = length;
  // Offset 3000 with length 5000 reads sectors 1 to 3 and skips 952 bytes. The skip applies to the
  // first piece alone, and left trims the last one.
  return readSectors(uint32_t(first), last - first + 1, [&](FarPtr data, uint16_t sectors) {
    uint64_t avail = uint64_t(sectors) * 2048 - skip;
    uint16_t n = uint16_t(std::min(avail, left));
    bool ok = piece(data + uint16_t(skip), n);
    left -= n;
    skip = 0;
    return ok;
  });
}

}  // namespace pc::cdread
