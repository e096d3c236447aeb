/*
 * Builds the built-in character devices in simulated memory and carries requests to them and to
 * devices that programs have chained in. The constructor writes and links the headers, then keeps
 * a copy of them, with which find decides between a quick name lookup and a walk of the chain. A
 * request goes out as a header in memory and two far calls: the strategy stub stores the header's
 * address, and the interrupt stub reads it back and lets serve do the work. Status and count
 * return through that same header, so the strategy call has to come first.
 */
#include "platform/dos/devices.h"

#include <cstring>

#include <string>

#include "platform/dos/layout.h"

namespace pc::dosdev {

namespace {
using namespace pc::doslayout;

// Inside kDeviceSeg: headers (one 20h slot each), the built-ins' saved request pointers, their
// entry stubs, and one request header per nesting level.
constexpr uint16_t kHeadersOff = 0x000;
// Four bytes per device, by its index in builtins_. Index 0 is NUL, which keeps its pointer at
// kNulSavedOff in another segment, so the slots used here start at 1C4h.
constexpr uint16_t kSavedRequestOff = 0x1C0;
constexpr uint16_t kStubsOff = 0x200;
constexpr uint16_t kRequestsOff = 0x400;
constexpr uint16_t kRequestSlot = 0x40;
// (800h - 400h) / 40h gives 16 levels; request refuses a deeper one, whose header would lie past
// the area.
constexpr int kMaxDepth = (0x800 - kRequestsOff) / kRequestSlot;
// Bounds the walk in find, so that a chain linked back to itself ends too.
constexpr int kMaxChain = 1024;
constexpr uint16_t kNulStubsOff = 0x1E0;
constexpr uint16_t kNulSavedOff = 0x1F0;

// Packed BCD to binary: 59h gives 5 * 10 + 9 = 59.
uint8_t bcd(uint8_t v) { return uint8_t((v >> 4) * 10 + (v & 15)); }

// Day number with 1 January 1980 as 0. For 1 March 1984, the four years before give 1461 days, the
// table gives 59, and the leap day of 1984 adds one: 1521. The remainder by 12 keeps a month above
// 12 inside the table; a month below 1 must not come in.
int daysFrom1980(int year, int month, int day) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int days = 0;
  for (int y = 1980; y < year; ++y) days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
  days += kBefore[(month - 1) % 12] + day - 1;
  if (month > 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ++days;
  return days;
}
}  // namespace

DeviceChain::DeviceChain(Machine& m, ConsoleHooks console) : m_(m), console_(std::move(console)) {
  struct Def {
    Kind kind;
    const char* name;
    uint16_t attribute;
  };
  // The order counts: entry i becomes builtins_[i + 1], since NUL comes first, and con_ and clock_
  // are picked below by those positions. It is also the order of the chain.
  static const Def kDefs[] = {
      {Kind::Con, "CON", kAttrCharacter | kAttrStdin | kAttrStdout | kAttrSpecial},
      {Kind::Serial, "AUX", kAttrCharacter},
      {Kind::Printer, "PRN", kAttrCharacter},
      {Kind::Clock, "CLOCK$", kAttrCharacter | kAttrClock},
      {Kind::Serial, "COM1", kAttrCharacter},
      {Kind::Printer, "LPT1", kAttrCharacter},
      {Kind::Printer, "LPT2", kAttrCharacter},
      {Kind::Printer, "LPT3", kAttrCharacter},
      {Kind::Serial, "COM2", kAttrCharacter},
      {Kind::Serial, "COM3", kAttrCharacter},
      {Kind::Serial, "COM4", kAttrCharacter},
  };
  constexpr size_t kCount = sizeof kDefs / sizeof kDefs[0];
  builtins_.reserve(kCount + 1);
  place(0, Kind::Nul, "NUL", kAttrCharacter | kAttrNul, nul());
  for (size_t i = 0; i < kCount; ++i)
    place(i + 1, kDefs[i].kind, kDefs[i].name, kDefs[i].attribute,
          FarPtr(kDeviceSeg, uint16_t(kHeadersOff + i * 0x20)));
  // Link in order; the last one ends the chain.
  for (size_t i = 0; i + 1 < builtins_.size(); ++i)
    m_.mem().wfar(builtins_[i].header + kHdrNext, builtins_[i + 1].header);
  // An offset of FFFFh marks the end; the walk in find stops on it.
  m_.mem().wfar(builtins_.back().header + kHdrNext, FarPtr(0xFFFF, 0xFFFF));
  con_ = builtins_[1].header;
  clock_ = builtins_[4].header;
  const Memory& mem = m_.mem();
  auto nulHeader = mem.span(nul().linear(), kHeaderSize);
  auto slots = mem.span(FarPtr(kDeviceSeg, kHeadersOff).linear(), uint32_t(kCount * 0x20));
  // Copied only after the links are written, since chainAsPlaced compares whole headers, next
  // pointers included.
  placed_.assign(nulHeader.begin(), nulHeader.end());
  placed_.insert(placed_.end(), slots.begin(), slots.end());
  for (const Builtin& b : builtins_) {
    uint8_t name[8];
    for (uint16_t i = 0; i < 8; ++i) {
      uint8_t c = mem.rb(b.header + uint16_t(kHdrName + i));
      name[i] = c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c;
    }
    // The eight letters as one integer, so that find compares a name in one step. Both sides are
    // made by memcpy, so the host's byte order does not matter.
    uint64_t word;
    std::memcpy(&word, name, 8);
    names_.push_back(word);
  }
}

// A driver linked in after NUL changes NUL's next pointer, and a renamed or relinked built-in
// changes its slot. Either makes this false and sends find on the walk through memory.
bool DeviceChain::chainAsPlaced() const {
  const Memory& mem = m_.mem();
  auto nulHeader = mem.span(nul().linear(), kHeaderSize);
  auto slots = mem.span(FarPtr(kDeviceSeg, kHeadersOff).linear(), uint32_t(placed_.size() - kHeaderSize));
  return std::memcmp(nulHeader.data(), placed_.data(), kHeaderSize) == 0 &&
         std::memcmp(slots.data(), placed_.data() + kHeaderSize, slots.size()) == 0;
}

FarPtr DeviceChain::nul() const { return FarPtr(kListOfListsSeg, uint16_t(kListOfListsOff + lol::kNulDevice)); }

// Compares the two routine offsets only, so a driver chained in behind NUL does not make this
// false.
bool DeviceChain::nulIsOwn() const {
  const Memory& mem = m_.mem();
  return mem.rw(nul() + kHdrStrategy) == nulStrategy_ && mem.rw(nul() + kHdrInterrupt) == nulInterrupt_;
}

void DeviceChain::place(size_t index, Kind kind, std::string_view name, uint16_t attribute, FarPtr header) {
  Memory& mem = m_.mem();
  // NUL's header lies in the list of lists, above kDeviceSeg: its stubs go in the free end of
  // that area so that their offsets fit its segment.
  FarPtr saved =
      index == 0 ? FarPtr(kListOfListsSeg, kNulSavedOff) : FarPtr(kDeviceSeg, uint16_t(kSavedRequestOff + index * 4));
  // Each device has 10h bytes for its two stubs, the interrupt routine's 8 bytes after the
  // strategy's. CON, with index 1, has them at 210h and 218h.
  FarPtr strategy =
      index == 0 ? FarPtr(kListOfListsSeg, kNulStubsOff) : FarPtr(kDeviceSeg, uint16_t(kStubsOff + index * 0x10));
  FarPtr interrupt = strategy + 8;
  builtins_.push_back({kind, header, saved});
  m_.placeEntry(
      strategy, [this, saved](Regs& r) { m_.mem().wfar(saved, FarPtr(r.es, r.bx)); }, 0, EntryKind::Far);
  // Captures the index and not a reference, since builtins_ is still being filled at this point.
  m_.placeEntry(
      interrupt, [this, index](Regs&) { serve(builtins_[index]); }, 0, EntryKind::Far);
  mem.ww(header + kHdrAttribute, attribute);
  // The routines' offsets are relative to the header's segment.
  mem.ww(header + kHdrStrategy, uint16_t(strategy.linear() - header.seg * 16u));
  mem.ww(header + kHdrInterrupt, uint16_t(interrupt.linear() - header.seg * 16u));
  // Read back from the header, so nulIsOwn later compares the same 16-bit values that a program
  // sees there.
  if (kind == Kind::Nul) {
    nulStrategy_ = mem.rw(header + kHdrStrategy);
    nulInterrupt_ = mem.rw(header + kHdrInterrupt);
  }
  for (size_t i = 0; i < 8; ++i) mem.wb(header + uint16_t(kHdrName + i), i < name.size() ? uint8_t(name[i]) : ' ');
}

std::optional<FarPtr> DeviceChain::find(std::string_view name) const {
  // A header's name field holds eight bytes, so a longer name matches no device; it is not cut to
  // fit.
  if (name.empty() || name.size() > 8) return std::nullopt;
  auto upper = [](uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; };
  uint8_t padded[8];
  std::memset(padded, ' ', sizeof padded);
  for (size_t i = 0; i < name.size(); ++i) padded[i] = upper(uint8_t(name[i]));
  if (chainAsPlaced()) {
    uint64_t word;
    std::memcpy(&word, padded, 8);
    // names_ and builtins_ run in parallel, so the position of the name is that of the header.
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == word) return builtins_[i].header;
    return std::nullopt;
  }
  const Memory& mem = m_.mem();
  const uint8_t* all = mem.span(0, kMemorySize).data();
  FarPtr p = nul();
  uint8_t copy[kHeaderSize];
  // Starts at NUL itself and returns the first match, so a driver linked in ahead of a built-in of
  // the same name takes its place.
  for (int hops = 0; hops < kMaxChain && p.off != 0xFFFF; ++hops) {
    uint32_t at = p.linear();
    // A pointer near the top of the address space could have its header run past the memory that
    // `all` covers.
    if (at + kHeaderSize > kMemorySize) break;
    // The header as the CPU sees it, wrapping at the segment's end (then copied).
    const uint8_t* h;
    if (p.off <= 0xFFFF - kHeaderSize) {
      h = all + at;
    } else {
      for (uint16_t i = 0; i < kHeaderSize; ++i) copy[i] = mem.rb(p + i);
      h = copy;
    }
    // Most headers differ in the first letter: that is looked at before the rest.
    if (((h[kHdrAttribute] | (h[kHdrAttribute + 1] << 8)) & kAttrCharacter) && upper(h[kHdrName]) == padded[0]) {
      // The first letter matched already, so the comparison goes on from the second.
      bool same = true;
      for (size_t i = 1; i < 8 && same; ++i) same = upper(h[kHdrName + i]) == padded[i];
      if (same) return p;
    }
    p = FarPtr(uint16_t(h[kHdrNext + 2] | (h[kHdrNext + 3] << 8)), uint16_t(h[kHdrNext] | (h[kHdrNext + 1] << 8)));
  }
  return std::nullopt;
}

// Strategy and interrupt are called one after the other, as DOS drivers expect. Whatever the
// command, the header has the read/write length and layout.
Reply DeviceChain::request(FarPtr device, uint8_t command, FarPtr buffer, uint16_t count) {
  if (depth_ >= kMaxDepth) return {uint16_t(kStatusError | kStatusDone | kErrGeneral), 0};
  Memory& mem = m_.mem();
  // A device may itself call DOS and cause another request before this one is done. Each level
  // therefore has its own header: depth 0 at 400h, depth 1 at 440h.
  FarPtr req(kDeviceSeg, uint16_t(kRequestsOff + depth_ * kRequestSlot));
  mem.fill(req.linear(), kRequestSlot, 0);
  mem.wb(req + kReqLength, kReqReadWriteSize);
  mem.wb(req + kReqCommand, command);
  mem.wfar(req + kReqTransfer, buffer);
  mem.ww(req + kReqCount, count);
  ++depth_;
  // Gives the level back when an exception leaves the far calls, too.
  struct Leave {
    int& d;
    ~Leave() { --d; }
  } leave{depth_};
  Regs r;
  r.es = req.seg;
  r.bx = req.off;
  r.ds = device.seg;
  m_.farCall(FarPtr(device.seg, mem.rw(device + kHdrStrategy)), r);
  // Fresh registers without the request's address: the interrupt routine has to use the pointer
  // that its strategy routine saved.
  Regs r2;
  r2.ds = device.seg;
  m_.farCall(FarPtr(device.seg, mem.rw(device + kHdrInterrupt)), r2);
  return {mem.rw(req + kReqStatus), mem.rw(req + kReqCount)};
}

// Runs inside the interrupt stub. Cases that leave the count alone report the whole transfer as
// done, since the caller's count stays in the header.
void DeviceChain::serve(const Builtin& dev) {
  Memory& mem = m_.mem();
  FarPtr req = mem.rfar(dev.savedRequest);
  uint8_t command = mem.rb(req + kReqCommand);
  FarPtr buffer = mem.rfar(req + kReqTransfer);
  uint16_t count = mem.rw(req + kReqCount);
  uint16_t status = kStatusDone;
  switch (command) {
    case kCmdInit:
    case kCmdInputFlush:
    case kCmdOutputStatus:
    case kCmdOutputFlush:
    case kCmdOpen:
    case kCmdClose: break;
    case kCmdInput:
      if (dev.kind == Kind::Con) {
        // Waits for a key for each byte until the count is filled. Without a hook, or when it
        // returns nothing, the byte is 1Ah, the DOS end-of-file character (Ctrl-Z).
        for (uint16_t i = 0; i < count; ++i)
          mem.wb(buffer + i, console_.readKey ? console_.readKey(true).value_or(0x1A) : 0x1A);
      } else if (dev.kind == Kind::Clock) {
        serveClock(req);
      } else {
        mem.ww(req + kReqCount, 0);  // nothing attached: end of file at once
      }
      break;
    case kCmdPeek:
    case kCmdInputStatus: {
      std::optional<uint8_t> key;
      if (dev.kind == Kind::Con && console_.readKey) key = console_.readKey(false);
      // Busy means that no key is there, which is also the answer of the devices other than CON.
      // Only a peek hands the key over, and the key stays available for the next read.
      if (!key)
        status |= kStatusBusy;
      else if (command == kCmdPeek)
        mem.wb(req + kReqMedia, *key);
      break;
    }
    case kCmdOutput:
    case kCmdOutputVerify:
      if (dev.kind == Kind::Con && console_.write) {
        // Collected first, so that the console gets one write for the whole request.
        std::string bytes(count, '\0');
        for (uint16_t i = 0; i < count; ++i) bytes[i] = char(mem.rb(buffer + i));
        console_.write(bytes);
      }
      // The others take the bytes: nothing is attached to them, and CLOCK$ is not set this way.
      break;
    default: status = kStatusError | kStatusDone | kErrUnknownCommand; break;
  }
  mem.ww(req + kReqStatus, status);
}

void DeviceChain::serveClock(FarPtr req) {
  Memory& mem = m_.mem();
  uint16_t count = mem.rw(req + kReqCount);
  // A clock record is six bytes and is not given in part: a shorter request transfers nothing.
  if (count < 6) {
    mem.ww(req + kReqCount, 0);
    return;
  }
  Regs d;
  d.ah = 0x04;
  m_.intr(0x1A, d);
  Regs t;
  t.ah = 0x02;
  m_.intr(0x1A, t);
  int year = bcd(d.ch) * 100 + bcd(d.cl);
  FarPtr buffer = mem.rfar(req + kReqTransfer);
  // A year before 1980 gives day 0, and a month or day of 0 counts as 1, which keeps the table
  // index in daysFrom1980 from going negative.
  mem.ww(buffer,
         uint16_t(year >= 1980 ? daysFrom1980(year, std::max(1, int(bcd(d.dh))), std::max(1, int(bcd(d.dl)))) : 0));
  mem.wb(buffer + 2, bcd(t.cl));
  mem.wb(buffer + 3, bcd(t.ch));
  mem.wb(buffer + 4, 0);
  mem.wb(buffer + 5, bcd(t.dh));
  mem.ww(req + kReqCount, 6);
}

}  // namespace pc::dosdev
