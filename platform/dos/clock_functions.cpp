// INT 21h 2Ah-2Dh: the date and the time, kept by the real-time clock that the BIOS reads and
// sets (INT 1Ah 02h-05h), the hundredths from the timer tick.
#include "platform/dos/dos_interface.h"
#include "platform/dos/process_kernel.h"

namespace pc {

namespace {

uint8_t toBcd(int v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
int fromBcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}
// 0 = Sunday (Zeller's congruence in its Gregorian form).
int weekday(int y, int m, int d) {
  if (m < 3) {
    m += 12;
    --y;
  }
  int h = (d + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  return (h + 6) % 7;
}

// DOS's range: 1980 to 2099.
bool validDate(int y, int m, int d) {
  return y >= 1980 && y <= 2099 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

Regs bios(Machine& m, uint8_t ah, Regs r = {}) {
  r.ah = ah;
  r.setCf(false);
  m.intr(0x1A, r);
  return r;
}

constexpr uint32_t kTicksLinear = 0x046C;  // the BIOS's tick count since midnight

}  // namespace

void registerClockFunctions(ProcessKernel& k) {
  Machine& m = k.m;
  k.functions[0x2A] = [&m](Regs& r) {
    Regs c = bios(m, 0x04);
    int year = 1980, month = 1, day = 1;
    if (!c.cf()) {
      year = fromBcd(c.ch) * 100 + fromBcd(c.cl);
      month = fromBcd(c.dh);
      day = fromBcd(c.dl);
    }
    if (!validDate(year, month, day)) year = 1980, month = 1, day = 1;
    r.cx = uint16_t(year);
    r.dh = uint8_t(month);
    r.dl = uint8_t(day);
    r.al = uint8_t(weekday(year, month, day));
  };
  k.functions[0x2B] = [&m](Regs& r) {
    if (!validDate(r.cx, r.dh, r.dl)) {
      r.al = 0xFF;
      return;
    }
    Regs c;
    c.ch = toBcd(r.cx / 100);
    c.cl = toBcd(r.cx % 100);
    c.dh = toBcd(r.dh);
    c.dl = toBcd(r.dl);
    bios(m, 0x05, c);
    r.al = 0;
  };
  k.functions[0x2C] = [&m](Regs& r) {
    Regs c = bios(m, 0x02);
    uint64_t ticks = m.mem().rd(kTicksLinear);
    r.ch = c.cf() ? 0 : uint8_t(fromBcd(c.ch));
    r.cl = c.cf() ? 0 : uint8_t(fromBcd(c.cl));
    r.dh = c.cf() ? 0 : uint8_t(fromBcd(c.dh));
    r.dl = uint8_t(ticks * 549254 / 100000 % 100);  // a tick is 5.49254 hundredths
  };
  k.functions[0x2D] = [&m](Regs& r) {
    if (r.ch > 23 || r.cl > 59 || r.dh > 59 || r.dl > 99) {
      r.al = 0xFF;
      return;
    }
    Regs c = bios(m, 0x02);  // for the daylight-saving setting, which stays
    c.ch = toBcd(r.ch);
    c.cl = toBcd(r.cl);
    c.dh = toBcd(r.dh);
    bios(m, 0x03, c);
    r.al = 0;
  };
}

}  // namespace pc
