// The two cascaded 8259A interrupt controllers of the AT: master at 20h/21h (vectors 08h-0Fh),
// slave at A0h/A1h (vectors 70h-77h) on the master's IRQ 2. Edge-triggered, fully nested
// priority (IRQ 0 highest; the slave's 8-15 rank where IRQ 2 does). A request stays latched in
// the IRR until acknowledged, so several edges before service count as one, as on real hardware.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/ports.h"

namespace pc {

class Pic8259 {
 public:
  explicit Pic8259(uint8_t vectorBase) : base_(vectorBase) {}

  uint8_t in(bool dataPort);
  void out(bool dataPort, uint8_t v);

  void raise(int line) {
    irr_ |= uint8_t(1u << line);
    requests();
  }
  // Highest-priority request not masked and not blocked by an in-service line, or none.
  std::optional<int> pending() const;
  void acknowledge(int line);  // IRR -> ISR
  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }
  uint8_t vectorBase() const { return base_; }
  // The requests not masked (IRR and not IMR), kept up to date for the test at every boundary.
  uint8_t unmasked() const { return unmasked_; }

 private:
  void requests() { unmasked_ = uint8_t(irr_ & ~imr_); }

  uint8_t base_;
  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  uint8_t unmasked_ = 0;
  bool readIsr_ = false;
  int icwStep_ = 0;  // ICW2..ICW4 still expected after an ICW1
  bool expectIcw4_ = false;
};

class InterruptControllers : public PortDevice {
 public:
  InterruptControllers() : master_(0x08), slave_(0x70) {}

  void raiseIrq(int irq);
  // The vector of the interrupt to deliver now, acknowledged in the controllers; none when no
  // unmasked request outranks what is in service.
  std::optional<uint8_t> acknowledgeNext();
  // Whether acknowledgeNext would deliver something.
  bool hasPending() const;
  // Any request not masked: the cheap test before hasPending or acknowledgeNext.
  bool anyRequest() const { return (master_.unmasked() | slave_.unmasked()) != 0; }

  Pic8259& master() { return master_; }
  Pic8259& slave() { return slave_; }

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;

 private:
  void cascade();
  Pic8259 master_, slave_;
};

}  // namespace pc
