/*
 * Takes trap-handler registrations through INT 2Fh and routes trapped port accesses to the
 * registered code. A registration is checked as a whole, gets two descriptors in the simulated
 * table, and then fills handlers_ and marks its ports in traps_. From then on traps_ calls
 * trappedIn or trappedOut, which look up the entry, run it through callHandler and turn to the
 * device models when it returns with carry set.
 */
#include "platform/memmgr/emm386.h"

namespace pc {

namespace {
constexpr uint16_t kDeviceOff = 0x0000;
constexpr uint16_t kInt2fOff = 0x0040;
// A linear address, because the stack selector is flat: 0xE0000 + 0x1000 = 0xE1000.
constexpr uint32_t kStackTop = (uint32_t(kManagerSeg) << 4) + 0x1000;
constexpr uint8_t kVersionRequest = 0x02;
constexpr int kFirstHandlerSlot = 4;  // 20h
}  // namespace

Emm386::Emm386(Machine& m, FarPtr nulDevice, uint8_t major, uint8_t minor, bool noEms)
    : m_(m),
      major_(major),
      minor_(minor),
      traps_(m, *this),
      int2fEntry_(kManagerSeg, kInt2fOff),
      device_(m, FarPtr(kManagerSeg, kDeviceOff), nulDevice, noEms ? "EMMQXXX0" : "EMMXXXX0", kManagerStubOwner,
              [this](FarPtr buffer, uint16_t count) -> std::optional<uint16_t> {
                // The request byte must be read before the answer overwrites it in the same
                // buffer.
                if (count < 2 || m_.mem().rb(buffer) != kVersionRequest) return std::nullopt;
                m_.mem().wb(buffer, major_);
                m_.mem().wb(buffer + 1, minor_);
                return uint16_t(2);
              }) {
  Memory& mem = m_.mem();
  mem.fill(kTableBase, kTableSize, 0);
  SegmentDescriptor{kTableBase, kTableSize - 1, kDescDataRw, 0}.write(mem, kTableBase + kTableAlias);
  SegmentDescriptor{0, 0xFFFFF, kDescCode, kDescGranular}.write(mem, kTableBase + kCodeSelector);
  SegmentDescriptor{0, 0xFFFFF, kDescDataRw, kDescGranular}.write(mem, kTableBase + kDataSelector);
  previousInt2f_ = m_.vector(0x2F);
  m_.setVector(0x2F, m_.placeEntry(
                         int2fEntry_, [this](Regs& r) { int2f(r); }, kManagerStubOwner));
}

Emm386::~Emm386() {
  // Restores the vector only while it still points here; otherwise a program that hooked it later
  // would be cut off.
  if (m_.vector(0x2F) == int2fEntry_) m_.setVector(0x2F, previousInt2f_);
  m_.hostCalls().removeOwner(kManagerStubOwner);
}

void Emm386::int2f(Regs& r) {
  if (r.ax != 0x4A15) return m_.callInterrupt(previousInt2f_, r);
  r.setCf(!(r.bx == 0 && registerHandlers(r)));
}

// Returns the lowest slot above `after` whose access byte (offset 5) has the present bit clear, or
// -1. It reads the table itself, so descriptors that handlers have claimed count as taken.
int Emm386::freeDescriptor(int after) const {
  for (int slot = after + 1; slot < kTableSize / int(kDescriptorSize); ++slot)
    if (!(m_.mem().rb(kTableBase + uint32_t(slot) * kDescriptorSize + 5) & kDescPresent)) return slot;
  return -1;
}

bool Emm386::registerHandlers(const Regs& r) {
  int count = r.cx;
  uint16_t low = uint16_t(r.edx), high = uint16_t(r.edx >> 16);
  if (count < 1 || count > kMaxEntries || handlerCount_ + count > kMaxTraps) return false;
  Memory& mem = m_.mem();
  // All entries are checked before anything is written, so a refused call leaves no ports trapped
  // and no descriptors used.
  for (int i = 0; i < count; ++i) {
    uint16_t port = mem.rw(FarPtr(r.ds, uint16_t(r.si + 4 * i)));
    if (port < low || port > high || traps_.trapped(port)) return false;
    // A port repeated within this table is not in traps_ yet, so it is compared with the entries
    // before it.
    for (int j = 0; j < i; ++j)
      if (mem.rw(FarPtr(r.ds, uint16_t(r.si + 4 * j))) == port) return false;
  }
  int code = freeDescriptor(kFirstHandlerSlot - 1);
  // The search resumes after the code slot, which is still marked free and would otherwise be
  // found twice.
  int data = code < 0 ? -1 : freeDescriptor(code);
  if (data < 0) return false;
  uint32_t base = uint32_t(r.ds) << 4;
  uint32_t limit = r.di ? uint32_t(r.di) - 1 : 0xFFFF;
  SegmentDescriptor{base, limit, kDescCode, 0}.write(mem, kTableBase + uint32_t(code) * kDescriptorSize);
  SegmentDescriptor{base, limit, kDescDataRw, 0}.write(mem, kTableBase + uint32_t(data) * kDescriptorSize);
  for (int i = 0; i < count; ++i) {
    Trap& t = handlers_[size_t(handlerCount_++)];
    t.port = mem.rw(FarPtr(r.ds, uint16_t(r.si + 4 * i)));
    t.offset = mem.rw(FarPtr(r.ds, uint16_t(r.si + 4 * i + 2)));
    // A selector is the slot's byte offset: slot 4 gives 20h.
    t.codeSelector = uint16_t(code * kDescriptorSize);
    t.dataSelector = uint16_t(data * kDescriptorSize);
    traps_.setTrapped(t.port, true);
  }
  return true;
}

const Emm386::Trap* Emm386::find(uint16_t port) const {
  for (int i = 0; i < handlerCount_; ++i)
    if (handlers_[size_t(i)].port == port) return &handlers_[size_t(i)];
  return nullptr;
}

Regs Emm386::callHandler(const Trap& t, bool write, uint8_t value) {
  // Must stay in scope across the far call: in this mode PortTraps::intercepts is false, so the
  // handler's own port accesses do not come back here.
  Machine::ProtectedMode ring0(m_, descriptorTable());
  Regs r;
  r.dx = t.port;
  r.cl = write ? 0x04 : 0x00;
  r.al = value;
  r.ds = r.es = t.dataSelector;
  r.ss = kDataSelector;
  r.esp = kStackTop;
  r.flags = 0;
  m_.farCall(FarPtr(t.codeSelector, t.offset), r);
  return r;
}

uint8_t Emm386::trappedIn(uint16_t port) {
  const Trap* t = find(port);
  if (!t) return m_.ports().inDevice(port);
  Regs r = callHandler(*t, false, 0xFF);
  return r.cf() ? m_.ports().inDevice(port) : r.al;
}

void Emm386::trappedOut(uint16_t port, uint8_t value) {
  const Trap* t = find(port);
  Regs r;
  if (t) r = callHandler(*t, true, value);
  // Without an entry r keeps its default flags, where carry is clear, so the missing entry needs
  // its own test.
  if (!t || r.cf()) m_.ports().outDevice(port, value);
}

}  // namespace pc
