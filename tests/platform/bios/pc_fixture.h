// A fresh stepped machine with the BIOS, and small helpers to call it as a program would.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/bios/bios.h"

namespace pc::testing {

struct Pc {
  explicit Pc(BiosConfig config = {}) : bios(m, config) {}

  Regs int10(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ah = ah;
    r.al = al;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m.intr(0x10, r);
    return r;
  }
  Regs int16(uint8_t ah, uint16_t cx = 0) {
    Regs r;
    r.ah = ah;
    r.cx = cx;
    m.intr(0x16, r);
    return r;
  }
  Regs int1a(uint8_t ah, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ah = ah;
    r.cx = cx;
    r.dx = dx;
    m.intr(0x1A, r);
    return r;
  }
  uint8_t bda8(uint16_t off) const { return m.mem().rb(0x400u + off); }
  uint16_t bda16(uint16_t off) const { return m.mem().rw(0x400u + off); }
  uint32_t bda32(uint16_t off) const { return m.mem().rd(0x400u + off); }
  uint16_t cell(int x, int y, uint16_t seg = 0xB800) const {
    return m.mem().rw(FarPtr(seg, uint16_t((y * bda16(0x4A) + x) * 2)));
  }
  void idleUntil(Nanos t) {
    while (m.clock().now() < t) m.idle();
  }

  Machine m;
  Bios bios;
};

// A key source over a fixed list, like the host runner's --keys.
class ListSource : public KeySource {
 public:
  explicit ListSource(std::deque<KeyStroke> keys) : keys_(std::move(keys)) {}
  std::optional<KeyStroke> next() override {
    if (keys_.empty()) return std::nullopt;
    KeyStroke k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool exhausted() const override { return keys_.empty(); }

 private:
  std::deque<KeyStroke> keys_;
};

}  // namespace pc::testing
