#include "platform/machine/pic.h"

namespace pc {

std::optional<int> Pic8259::pending() const {
  uint8_t req = irr_ & ~imr_;
  for (int line = 0; line < 8; ++line) {
    uint8_t bit = uint8_t(1u << line);
    if (isr_ & bit) return std::nullopt;  // a line in service blocks itself and all below it
    if (req & bit) return line;
  }
  return std::nullopt;
}

void Pic8259::acknowledge(int line) {
  uint8_t bit = uint8_t(1u << line);
  irr_ &= uint8_t(~bit);
  isr_ |= bit;
  requests();
}

uint8_t Pic8259::in(bool dataPort) {
  if (dataPort) return imr_;
  return readIsr_ ? isr_ : irr_;
}

void Pic8259::out(bool dataPort, uint8_t v) {
  if (!dataPort) {
    if (v & 0x10) {  // ICW1: restart initialisation
      // Until the sequence ends, writes to the data port are taken as ICWs, not as the mask.
      icwStep_ = 2;
      expectIcw4_ = v & 0x01;
      imr_ = 0;
      isr_ = 0;
      irr_ = 0;
      readIsr_ = false;
      requests();
      return;
    }
    if ((v & 0x18) == 0x08) {  // OCW3
      if (v & 0x02) readIsr_ = v & 0x01;
      return;
    }
    // OCW2: end of interrupt.
    uint8_t cmd = v & 0xE0;
    if (cmd == 0x20) {  // non-specific EOI: clear the highest-priority in-service bit
      for (int line = 0; line < 8; ++line)
        if (isr_ & (1u << line)) {
          isr_ &= uint8_t(~(1u << line));
          break;
        }
    } else if (cmd == 0x60) {  // specific EOI
      isr_ &= uint8_t(~(1u << (v & 7)));
    }
    return;
  }
  if (icwStep_ == 2) {
    // The low three bits are dropped because the line number fills them when the vector is formed.
    base_ = v & 0xF8;
    icwStep_ = 3;
    return;
  }
  if (icwStep_ == 3) {  // cascade wiring: fixed on the AT
    icwStep_ = expectIcw4_ ? 4 : 0;
    return;
  }
  if (icwStep_ == 4) {
    icwStep_ = 0;
    return;
  }
  imr_ = v;  // OCW1
  requests();
}

void InterruptControllers::raiseIrq(int irq) {
  if (irq < 8) {
    master_.raise(irq);
  } else {
    slave_.raise(irq - 8);
  }
  cascade();
}

void InterruptControllers::cascade() {
  // The test is pending(), so a slave request blocked by its own chip's in-service line is not
  // passed up yet.
  if (slave_.pending()) master_.raise(2);
}

bool InterruptControllers::hasPending() const {
  auto line = master_.pending();
  if (!line) return false;
  if (*line != 2) return true;
  return slave_.pending().has_value();
}

std::optional<uint8_t> InterruptControllers::acknowledgeNext() {
  if (!anyRequest()) return std::nullopt;  // the common case at every instruction boundary
  cascade();
  auto line = master_.pending();
  if (!line) return std::nullopt;
  if (*line == 2) {
    auto sl = slave_.pending();
    if (!sl) {  // the slave's request went away (masked meanwhile): nothing to deliver
      master_.acknowledge(2);
      master_.out(false, 0x62);
      return std::nullopt;
    }
    master_.acknowledge(2);
    slave_.acknowledge(*sl);
    return uint8_t(slave_.vectorBase() + *sl);
  }
  master_.acknowledge(*line);
  return uint8_t(master_.vectorBase() + *line);
}

uint8_t InterruptControllers::in(uint16_t port) {
  switch (port) {
    case 0x20: return master_.in(false);
    case 0x21: return master_.in(true);
    case 0xA0: return slave_.in(false);
    case 0xA1: return slave_.in(true);
  }
  return 0xFF;
}

void InterruptControllers::out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20: master_.out(false, value); break;
    case 0x21: master_.out(true, value); break;
    case 0xA0: slave_.out(false, value); break;
    case 0xA1: slave_.out(true, value); break;
  }
  // An EOI or a new mask may have freed a waiting slave request, which must now reach the master.
  cascade();
}

}  // namespace pc
