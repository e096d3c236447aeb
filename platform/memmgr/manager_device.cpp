/*
 * Builds a DOS character device in simulated memory and answers its requests. A request arrives in
 * two steps: the strategy stub only saves its address from ES:BX, then the interrupt stub runs
 * serve(), which reads that address back, acts on the command and writes the status word.
 */
#include "platform/memmgr/manager_device.h"

#include "platform/dos/devices.h"

namespace pc {

using namespace dosdev;

namespace {
constexpr uint16_t kStrategyOff = 0x20, kInterruptOff = 0x28, kSavedOff = 0x30;
constexpr int kMaxChain = 1024;
}  // namespace

ManagerDevice::ManagerDevice(Machine& m, FarPtr at, FarPtr nulDevice, std::string_view name, uint16_t owner,
                             IoctlInput ioctl)
    : m_(m), header_(at), nul_(nulDevice), savedRequest_(at + kSavedOff), ioctl_(std::move(ioctl)) {
  Memory& mem = m_.mem();
  mem.fill(at.linear(), kSize, 0);
  m_.placeEntry(
      at + kStrategyOff, [this](Regs& r) { m_.mem().wfar(savedRequest_, FarPtr(r.es, r.bx)); }, owner, EntryKind::Far);
  m_.placeEntry(
      at + kInterruptOff, [this](Regs&) { serve(); }, owner, EntryKind::Far);
  mem.ww(at + kHdrAttribute, kAttrCharacter | kAttrIoctl);
  mem.ww(at + kHdrStrategy, uint16_t(at.off + kStrategyOff));
  mem.ww(at + kHdrInterrupt, uint16_t(at.off + kInterruptOff));
  for (size_t i = 0; i < 8; ++i) mem.wb(at + uint16_t(kHdrName + i), i < name.size() ? uint8_t(name[i]) : ' ');
  // The new header takes over NUL's link before NUL points to it; in the other order the rest of
  // the chain would be lost.
  mem.wfar(at + kHdrNext, mem.rfar(nul_ + kHdrNext));
  mem.wfar(nul_ + kHdrNext, at);
}

ManagerDevice::~ManagerDevice() {
  Memory& mem = m_.mem();
  FarPtr p = nul_;
  // The hop limit ends the walk on a chain that loops; if the header is not found, the chain stays
  // as it is.
  for (int hops = 0; hops < kMaxChain && p.off != 0xFFFF; ++hops) {
    FarPtr next = mem.rfar(p + kHdrNext);
    if (next == header_) {
      mem.wfar(p + kHdrNext, mem.rfar(header_ + kHdrNext));
      return;
    }
    p = next;
  }
}

void ManagerDevice::serve() {
  Memory& mem = m_.mem();
  FarPtr req = mem.rfar(savedRequest_);
  uint16_t status = kStatusDone;
  switch (mem.rb(req + kReqCommand)) {
    case kCmdInit:
    case kCmdInputStatus:
    case kCmdInputFlush:
    case kCmdOutputStatus:
    case kCmdOutputFlush:
    case kCmdOpen:
    case kCmdClose: break;
    case kCmdIoctlInput:
      // On success the request's count becomes the bytes transferred; on failure it stays as
      // asked.
      if (auto n = ioctl_(mem.rfar(req + kReqTransfer), mem.rw(req + kReqCount)))
        mem.ww(req + kReqCount, *n);
      else
        status = kStatusError | kStatusDone | kErrGeneral;
      break;
    default: status = kStatusError | kStatusDone | kErrUnknownCommand;
  }
  mem.ww(req + kReqStatus, status);
}

}  // namespace pc
