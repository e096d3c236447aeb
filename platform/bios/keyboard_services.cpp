// The keyboard buffer, INT 09h (keyboard interrupt) and INT 16h (keyboard services).
#include <optional>

#include "platform/bios/data_area.h"
#include "platform/bios/handlers.h"

namespace pc::biosimpl {

using namespace bda;

namespace {

constexpr uint8_t kCtrl = 0x04, kAlt = 0x08;            // 0040:0017
constexpr uint8_t kLeftCtrl = 0x01, kLeftAlt = 0x02;    // 0040:0018
constexpr uint8_t kSysReqDown = 0x04;                   // 0040:0018
constexpr uint8_t kRightCtrl = 0x04, kRightAlt = 0x08;  // 0040:0096
constexpr uint8_t kBreakSeen = 0x80;                    // 0040:0071

// The ring buffer as the data area describes it. A program may move it within segment 0040h
// through 0080h/0082h; pointers that make no sense are put back to the standard buffer.
struct Ring {
  uint16_t start, end, head, tail;
};

bool sane(const Ring& r) {
  auto inside = [&](uint16_t p) { return p >= r.start && p < r.end && (p - r.start) % 2 == 0; };
  return r.start % 2 == 0 && r.end % 2 == 0 && r.end >= r.start + 4 && r.end <= 0xFFFE && inside(r.head) &&
         inside(r.tail);
}

Ring ring(Memory& mem) {
  Ring r{mem.rw(lin(kKbdStart)), mem.rw(lin(kKbdEnd)), mem.rw(lin(kKbdHead)), mem.rw(lin(kKbdTail))};
  if (!sane(r)) {
    initKeyboardBuffer(mem);
    r = {kKbdBuffer, kKbdBufferEnd, kKbdBuffer, kKbdBuffer};
  }
  return r;
}

uint16_t nextSlot(const Ring& r, uint16_t p) {
  p = uint16_t(p + 2);
  return p >= r.end ? r.start : p;
}

std::optional<uint16_t> peekKey(Memory& mem) {
  Ring r = ring(mem);
  if (r.head == r.tail) return std::nullopt;
  return mem.rw(lin(r.head));
}

uint16_t popKey(Memory& mem) {
  Ring r = ring(mem);
  uint16_t key = mem.rw(lin(r.head));
  mem.ww(lin(kKbdHead), nextSlot(r, r.head));
  return key;
}

void emptyBuffer(Memory& mem) {
  Ring r = ring(mem);
  mem.ww(lin(kKbdHead), r.start);
  mem.ww(lin(kKbdTail), r.start);
}

// The standard functions show the grey keys (character byte E0h) as their keypad twins.
uint16_t standardKey(uint16_t key) {
  if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) return key & 0xFF00;
  return key;
}

uint16_t waitForKey(Machine& m) {
  while (!peekKey(m.mem())) {
    m.sti();
    m.idle();
  }
  return popKey(m.mem());
}

uint8_t extendedShiftFlags(const Memory& mem) {
  uint8_t f2 = mem.rb(lin(kKbdFlags2));
  uint8_t f3 = mem.rb(lin(kKbdType));
  uint8_t ah = 0;
  if (f2 & kLeftCtrl) ah |= 0x01;
  if (f2 & kLeftAlt) ah |= 0x02;
  if (f3 & kRightCtrl) ah |= 0x04;
  if (f3 & kRightAlt) ah |= 0x08;
  ah |= f2 & 0x70;  // Scroll, Num and Caps Lock held down
  if (f2 & kSysReqDown) ah |= 0x80;
  return ah;
}

}  // namespace

void initKeyboardBuffer(Memory& mem) {
  mem.ww(lin(kKbdStart), kKbdBuffer);
  mem.ww(lin(kKbdEnd), kKbdBufferEnd);
  mem.ww(lin(kKbdHead), kKbdBuffer);
  mem.ww(lin(kKbdTail), kKbdBuffer);
}

bool pushKey(Memory& mem, uint16_t key) {
  Ring r = ring(mem);
  uint16_t next = nextSlot(r, r.tail);
  if (next == r.head) return false;
  mem.ww(lin(r.tail), key);
  mem.ww(lin(kKbdTail), next);
  return true;
}

void keyboardInterrupt(Machine& m, KeyboardController& kbd, Regs&) {
  Memory& mem = m.mem();
  uint8_t scan = m.in(0x60);
  if (auto k = kbd.takeKey()) {
    uint8_t flags = uint8_t(k->shift), flags2 = uint8_t(k->shift >> 8);
    mem.wb(lin(kKbdFlags), flags);
    mem.wb(lin(kKbdFlags2), flags2);
    uint8_t type = mem.rb(lin(kKbdType)) & uint8_t(~(kRightCtrl | kRightAlt));
    if ((flags & kCtrl) && !(flags2 & kLeftCtrl)) type |= kRightCtrl;
    if ((flags & kAlt) && !(flags2 & kLeftAlt)) type |= kRightAlt;
    mem.wb(lin(kKbdType), type);

    Regs intercept;
    intercept.ah = 0x4F;
    intercept.al = scan;
    intercept.setCf(true);
    m.intr(0x15, intercept);
    if (intercept.cf()) {
      if (k->key == 0x0000) {  // Ctrl-Break
        emptyBuffer(mem);
        pushKey(mem, 0x0000);
        mem.wb(lin(kBreakFlag), kBreakSeen);
        Regs br;
        m.intr(0x1B, br);
      } else {
        pushKey(mem, k->key);  // a full buffer drops the key
      }
    }
  }
  m.out(0x20, 0x20);
}

void keyboardService(Machine& m, Regs& r) {
  Memory& mem = m.mem();
  switch (r.ah) {
    case 0x00: r.ax = standardKey(waitForKey(m)); break;
    case 0x10: r.ax = waitForKey(m); break;
    case 0x01:
    case 0x11: {
      auto key = peekKey(mem);
      if (!key) m.pollInput();
      r.setZf(!key);
      if (key) r.ax = r.ah == 0x01 ? standardKey(*key) : *key;
      break;
    }
    case 0x02: r.al = mem.rb(lin(kKbdFlags)); break;
    case 0x12:
      r.al = mem.rb(lin(kKbdFlags));
      r.ah = extendedShiftFlags(mem);
      break;
    case 0x05:  // store a key as if typed
      r.al = pushKey(mem, r.cx) ? 0 : 1;
      break;
    default: break;  // typematic rate and the like: nothing to set
  }
}

}  // namespace pc::biosimpl
