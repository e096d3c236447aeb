// INT 08h (timer tick), INT 70h (real-time clock interrupt) and INT 1Ah (time of day).
#include "platform/bios/data_area.h"
#include "platform/bios/handlers.h"

namespace pc::biosimpl {

using namespace bda;

namespace {

// Packs the two lowest decimal digits, so 59 becomes 59h; a hundreds digit is dropped.
uint8_t toBcd(int v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
int fromBcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

}  // namespace

void timerInterrupt(Machine& m, Regs&) {
  Memory& mem = m.mem();
  uint32_t ticks = mem.rd(lin(kTicks)) + 1;
  // A count of 1800AFh steps to 1800B0h, becomes 0 and raises the midnight flag; the flag is set
  // to 1, not counted up.
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    mem.wb(lin(kMidnight), 1);
  }
  mem.wd(lin(kTicks), ticks);
  Regs user;
  m.intr(0x1C, user);
  // Sent after INT 1Ch returns, so the interrupt controller holds back the next tick while a
  // program's hook runs.
  m.out(0x20, 0x20);
}

void clockInterrupt(Machine& m, Regs&) {
  m.out(0x70, 0x0C);
  m.in(0x71);  // reading register 0Ch lets the clock signal its next interrupt
  // The clock's interrupt arrives through the second controller, chained to the first, so both
  // need the end-of-interrupt command.
  m.out(0xA0, 0x20);
  m.out(0x20, 0x20);
}

void timeService(Machine& m, Cmos& cmos, Regs& r) {
  Memory& mem = m.mem();
  r.setCf(false);
  switch (r.ah) {
    case 0x00: {
      uint32_t ticks = mem.rd(lin(kTicks));
      r.cx = uint16_t(ticks >> 16);
      r.dx = uint16_t(ticks);
      r.al = mem.rb(lin(kMidnight));
      // Reading clears the flag, so a midnight is reported once.
      mem.wb(lin(kMidnight), 0);
      break;
    }
    case 0x01:
      // The remainder keeps the count below one day: 1800B0h is stored as 0.
      mem.wd(lin(kTicks), (uint32_t(r.cx) << 16 | r.dx) % kTicksPerDay);
      mem.wb(lin(kMidnight), 0);
      break;
    case 0x02: {
      CmosTime t = cmos.now();
      r.ch = toBcd(t.hour);
      r.cl = toBcd(t.minute);
      r.dh = toBcd(t.second);
      r.dl = cmos.readRegister(0x0B) & 0x01;  // daylight saving enabled
      break;
    }
    case 0x03: {
      // Starting from the current time keeps the date, which the registers don't carry.
      CmosTime t = cmos.now();
      t.hour = fromBcd(r.ch);
      t.minute = fromBcd(r.cl);
      t.second = fromBcd(r.dh);
      cmos.set(t);
      uint8_t b = cmos.readRegister(0x0B);
      cmos.writeRegister(0x0B, uint8_t((b & ~0x01) | (r.dl & 0x01)));
      break;
    }
    case 0x04: {
      CmosTime t = cmos.now();
      r.ch = toBcd(t.year / 100);
      r.cl = toBcd(t.year % 100);
      r.dh = toBcd(t.month);
      r.dl = toBcd(t.day);
      break;
    }
    case 0x05: {
      CmosTime t = cmos.now();
      t.year = fromBcd(r.ch) * 100 + fromBcd(r.cl);
      t.month = fromBcd(r.dh);
      t.day = fromBcd(r.dl);
      cmos.set(t);
      break;
    }
    default: r.setCf(true);  // alarm and other services are not provided
  }
}

}  // namespace pc::biosimpl
