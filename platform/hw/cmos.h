// The CMOS real-time clock (MC146818) on ports 70h (index; bit 7 masks NMI) and 71h (data).
// Registers 00h-09h hold the time and date (BCD unless register 0Bh bit 2 selects binary;
// 24-hour unless bit 1 is clear), 0Ah-0Dh the status registers, the rest plain CMOS RAM.
// The periodic interrupt raises IRQ 8 at the rate selected in register 0Ah while register 0Bh
// bit 6 enables it; as on the chip, no new interrupt is signalled until register 0Ch has been
// read after the previous one.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/machine.h"

namespace pc {

// A calendar time as the clock keeps it.
struct CmosTime {
  int year = 2026;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;     // 0-23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 = Sunday; filled in by the clock when read, ignored when set
};

class Cmos : public PortDevice, public TimedDevice {
 public:
  // Stepped machines start at 2026-01-01 00:00:00 so that runs are deterministic; real-time
  // machines at the host's local time. Either way the clock then follows virtual time.
  explicit Cmos(Machine& m);
  ~Cmos() override;
  Cmos(const Cmos&) = delete;
  Cmos& operator=(const Cmos&) = delete;

  // The time and date now, and setting them (values out of range are brought into range).
  CmosTime now() const;
  void set(const CmosTime& t);

  // The periodic rate in interrupts per second for register 0Ah's rate select, 0 for off.
  static double periodicHz(int rate);
  bool nmiMasked() const { return nmiMasked_; }

  // Register access without the bus (what ports 70h/71h do after the index is selected).
  uint8_t readRegister(uint8_t index);
  void writeRegister(uint8_t index, uint8_t value);

  uint8_t in(uint16_t port) override;
  void out(uint16_t port, uint8_t value) override;
  Nanos nextEvent() const override;
  void advance(Nanos now) override;

 private:
  void restartPeriodic(Nanos now);
  Nanos periodicTime(int64_t n) const;
  int64_t secondsNow() const;
  uint8_t encode(int value) const;
  int decode(uint8_t value) const;
  uint8_t timeRegister(uint8_t index) const;
  void setTimeRegister(uint8_t index, uint8_t value);

  Machine& m_;
  std::array<uint8_t, 128> ram_{};
  uint8_t index_ = 0;
  bool nmiMasked_ = false;
  int64_t baseSeconds_ = 0;  // calendar seconds (since 1970-01-01) at virtual time 0
  // Periodic interrupt: event n falls at periodStart_ + n periods, computed exactly.
  Nanos periodStart_ = 0;
  int64_t periodsDone_ = 0;
  int64_t divider_ = 0;  // period in 32768 Hz ticks, 0 when off
};

}  // namespace pc
