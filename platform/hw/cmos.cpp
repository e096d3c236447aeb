/*
 * Keeps calendar time as an offset from the machine's virtual clock, so the time registers are
 * computed on each read and never stored in ram_. Setting any of them goes through set(), which
 * recomputes baseSeconds_. The periodic interrupt is counted separately, from periodStart_ in
 * whole periods. advance() brings its flags up to date and raises IRQ 8, and every register access
 * calls it first so that the program sees the state as of now. nextEvent() tells the machine when
 * the next interrupt is due.
 */
#include "platform/hw/cmos.h"

#include <algorithm>
#include <ctime>

namespace pc {

namespace {

constexpr uint8_t kRegA = 0x0A, kRegB = 0x0B, kRegC = 0x0C, kRegD = 0x0D;
constexpr uint8_t kRegCentury = 0x32;
constexpr uint8_t kAUpdateInProgress = 0x80;
constexpr uint8_t kBPeriodicEnable = 0x40;
constexpr uint8_t kBBinary = 0x04;
constexpr uint8_t kB24Hour = 0x02;
constexpr uint8_t kCIrq = 0x80;
constexpr uint8_t kCPeriodic = 0x40;
constexpr uint8_t kDValid = 0x80;

// The update cycle: register 0Ah bit 7 is set for the last 244 us before each second ends.
constexpr Nanos kUpdateWarning = 244 * kMicrosecond;

// One period in nanoseconds is divider * 10^9 / 32768 = divider * 1953125 / 64, so 64
// periods are a whole number of nanoseconds; event times are computed from a start that
// moves on by 64 periods at a time, exactly.
constexpr int64_t kNanosPer64Ticks = 1953125;
constexpr int64_t kPeriodsPerCycle = 64;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day at the end of the year; January and
  // February belong to the year before.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Day of the March-based year. Example: 2026-01-01 has y = 2025 and month number 10, so doy is
  // 306; with era 5 and doe 9437 the result is 20454.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The exact inverse of daysFromCivil(): 20454 gives era 5, doe 9437, yoe 25, doy 306 and mp 10,
// which is 2026-01-01 again.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February move back to the following calendar year.
  y = int(yoe + era * 400 + (m <= 2));
}

// The month must be 1-12, as it indexes the table.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

int64_t toSeconds(const CmosTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Rounds down where plain division rounds towards zero: -1 by 86400 is -1, not 0. Dates before
// 1970 need this, or their time of day would come out negative.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t dividerFor(int rate) {
  if (rate == 0) return 0;
  if (rate == 1) return 128;  // 256 Hz, not 32768 Hz: the chip's rates 1 and 2 repeat 8 and 9
  if (rate == 2) return 256;
  // Rate 6 gives 32 ticks, which is 1024 Hz; rate 15 gives 16384 ticks, 2 Hz.
  return int64_t(1) << (rate - 1);
}

}  // namespace

Cmos::Cmos(Machine& m) : m_(m) {
  ram_[kRegA] = 0x26;  // 32768 Hz time base, 1024 Hz periodic rate
  ram_[kRegB] = kB24Hour;
  ram_[kRegD] = kDValid;
  ram_[0x10] = 0x00;  // no floppy drives
  ram_[0x15] = 0x80;  // 640 KiB base memory
  // High byte of the size whose low byte is at 15h: 0280h is 640.
  ram_[0x16] = 0x02;
  CmosTime start;
  if (m_.clock().mode() == ClockMode::RealTime) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    start =
        CmosTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
  }
  // Takes off the virtual time already elapsed, so that now() returns `start` at this moment.
  baseSeconds_ = toSeconds(start) - floorDiv(m_.clock().now(), kSecond);
  // Reads the rate from ram_[kRegA], so that register must have been filled in before.
  restartPeriodic(m_.clock().now());
  m_.ports().attach(0x70, 0x71, this);
  m_.addTimedDevice(this);
}

Cmos::~Cmos() {
  m_.removeTimedDevice(this);
  m_.ports().detach(this);
}

double Cmos::periodicHz(int rate) {
  int64_t d = dividerFor(rate & 0x0F);
  return d ? 32768.0 / double(d) : 0.0;
}

int64_t Cmos::secondsNow() const { return baseSeconds_ + floorDiv(m_.clock().now(), kSecond); }

CmosTime Cmos::now() const {
  int64_t s = secondsNow();
  int64_t days = floorDiv(s, 86400);
  int64_t rest = s - days * 86400;
  CmosTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = int(rest / 3600);
  t.minute = int(rest / 60 % 60);
  t.second = int(rest % 60);
  // Day 0 gives 4 + 1 = 5, Thursday. The added 7 keeps the sum positive for days before 1970.
  t.weekday = int(((days % 7) + 7 + 4) % 7) + 1;  // 1970-01-01 was a Thursday
  return t;
}

void Cmos::set(const CmosTime& in) {
  CmosTime t = in;
  t.year = std::clamp(t.year, 1900, 9999);
  t.month = std::clamp(t.month, 1, 12);
  // Year and month are clamped first because the length of the month depends on both: 30 February
  // 2026 becomes the 28th.
  t.day = std::clamp(t.day, 1, daysInMonth(t.year, t.month));
  t.hour = std::clamp(t.hour, 0, 23);
  t.minute = std::clamp(t.minute, 0, 59);
  t.second = std::clamp(t.second, 0, 59);
  // Only whole seconds move; where the current second ends still follows virtual time.
  baseSeconds_ = toSeconds(t) - floorDiv(m_.clock().now(), kSecond);
}

uint8_t Cmos::encode(int value) const {
  if (ram_[kRegB] & kBBinary) return uint8_t(value);
  return uint8_t(((value / 10) % 10) << 4 | (value % 10));
}

int Cmos::decode(uint8_t value) const {
  if (ram_[kRegB] & kBBinary) return value;
  // The digits are not checked here, so 7Fh gives 85; set() brings the result into range.
  return (value >> 4) * 10 + (value & 0x0F);
}

namespace {
// Seconds, minutes, hours, day of week, day, month, year and century: the clock's own registers.
bool isClockRegister(uint8_t index) {
  // The odd registers 01h, 03h and 05h are left out and behave as plain RAM.
  return index == 0x00 || index == 0x02 || index == 0x04 || (index >= 0x06 && index <= 0x09) || index == kRegCentury;
}
}  // namespace

uint8_t Cmos::timeRegister(uint8_t index) const {
  CmosTime t = now();
  switch (index) {
    case 0x00: return encode(t.second);
    case 0x02: return encode(t.minute);
    case 0x04: {
      if (ram_[kRegB] & kB24Hour) return encode(t.hour);
      // Hour 0 reads as 12 with bit 7 clear, hour 13 as 1 with bit 7 set.
      int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
      return uint8_t(encode(h12) | (t.hour >= 12 ? 0x80 : 0x00));
    }
    case 0x06: return encode(t.weekday);
    case 0x07: return encode(t.day);
    case 0x08: return encode(t.month);
    case 0x09: return encode(t.year % 100);
    case kRegCentury: return encode(t.year / 100);
    default: return ram_[index];
  }
}

void Cmos::setTimeRegister(uint8_t index, uint8_t value) {
  // Replaces one field of the current time and stores the whole through set(), so the other fields
  // keep running from where they are.
  CmosTime t = now();
  switch (index) {
    case 0x00: t.second = decode(value); break;
    case 0x02: t.minute = decode(value); break;
    case 0x04:
      if (ram_[kRegB] & kB24Hour) {
        t.hour = decode(value);
      } else {
        // 12 counts as 0 within its half of the day: 12h in BCD is midnight, 92h is noon.
        int h12 = decode(uint8_t(value & 0x7F)) % 12;
        t.hour = h12 + (value & 0x80 ? 12 : 0);
      }
      break;
    case 0x07: t.day = decode(value); break;
    case 0x08: t.month = decode(value); break;
    case 0x09: t.year = t.year / 100 * 100 + decode(value) % 100; break;
    case kRegCentury: t.year = decode(value) * 100 + t.year % 100; break;
    default: return;  // the day of the week follows from the date
  }
  set(t);
}

uint8_t Cmos::readRegister(uint8_t index) {
  index &= 0x7F;
  Nanos now = m_.clock().now();
  advance(now);
  if (isClockRegister(index)) return timeRegister(index);
  switch (index) {
    case kRegA: {
      // baseSeconds_ holds whole seconds, so the calendar second changes exactly when virtual time
      // crosses a full second.
      Nanos intoSecond = now - floorDiv(now, kSecond) * kSecond;
      bool updating = intoSecond >= kSecond - kUpdateWarning;
      return uint8_t((ram_[kRegA] & 0x7F) | (updating ? kAUpdateInProgress : 0));
    }
    case kRegC: {
      uint8_t v = ram_[kRegC];
      // Reading clears the flags, and that lets the next periodic interrupt be signalled.
      ram_[kRegC] = 0;
      return v;
    }
    case kRegD: return kDValid;
    default: return ram_[index];
  }
}

void Cmos::writeRegister(uint8_t index, uint8_t value) {
  index &= 0x7F;
  Nanos now = m_.clock().now();
  // Settles the periods that passed under the old rate and enable bit before either changes.
  advance(now);
  if (isClockRegister(index)) return setTimeRegister(index, value);
  switch (index) {
    case kRegA: {
      bool rateChanged = (value & 0x0F) != (ram_[kRegA] & 0x0F);
      ram_[kRegA] = value & 0x7F;
      // Only a new rate restarts the count, so rewriting the same value does not shift the next
      // interrupt.
      if (rateChanged) restartPeriodic(now);
      return;
    }
    case kRegB:
      ram_[kRegB] = value;
      // Enabling the interrupt while the periodic flag is already up signals at once.
      if ((value & kBPeriodicEnable) && (ram_[kRegC] & kCPeriodic) && !(ram_[kRegC] & kCIrq)) {
        ram_[kRegC] |= kCIrq;
        m_.pic().raiseIrq(8);
      }
      return;
    case kRegC:
    case kRegD: return;  // read-only
    default: ram_[index] = value;
  }
}

uint8_t Cmos::in(uint16_t port) {
  if (port == 0x70) return 0xFF;  // the index register cannot be read back
  return readRegister(index_);
}

void Cmos::out(uint16_t port, uint8_t value) {
  if (port == 0x70) {
    index_ = value & 0x7F;
    nmiMasked_ = value & 0x80;
    return;
  }
  writeRegister(index_, value);
}

void Cmos::restartPeriodic(Nanos now) {
  divider_ = dividerFor(ram_[kRegA] & 0x0F);
  // The first event falls one full period after `now`, not at once.
  periodStart_ = now;
  periodsDone_ = 0;
}

Nanos Cmos::periodicTime(int64_t n) const {
  // ceil(n * divider * 1953125 / 64): the first nanosecond at which event n has happened.
  int64_t scaled = n * divider_ * kNanosPer64Ticks;
  // Each event is worked out from the start, so rounding never adds up. With divider 32, event 1
  // is at 976562.5 ns, rounded up to 976563, and event 2 at exactly 1953125.
  return periodStart_ + (scaled + kPeriodsPerCycle - 1) / kPeriodsPerCycle;
}

Nanos Cmos::nextEvent() const {
  // While an interrupt is unacknowledged there is nothing to signal, so the machine need not stop
  // here.
  if (!divider_ || !(ram_[kRegB] & kBPeriodicEnable) || (ram_[kRegC] & kCIrq)) return kNever;
  return periodicTime(periodsDone_ + 1);
}

void Cmos::advance(Nanos now) {
  if (!divider_ || periodicTime(periodsDone_ + 1) > now) return;
  int64_t n = periodsDone_;
  Nanos cycle = divider_ * kNanosPer64Ticks;
  // Skips whole cycles of 64 periods in one go (62.5 ms at 1024 Hz), which keeps the loop below
  // short after a long gap. The start stays exact because a cycle is a whole number of
  // nanoseconds.
  if (now - periodStart_ >= cycle) {
    periodStart_ += (now - periodStart_) / cycle * cycle;
    n = 0;
  }
  while (periodicTime(n + 1) <= now) ++n;  // fewer than 64 steps: now lies within one cycle
  periodsDone_ = n;
  // Set even with the interrupt disabled, so a program can poll for it. However many periods have
  // passed, there is one flag and at most one IRQ.
  ram_[kRegC] |= kCPeriodic;
  if ((ram_[kRegB] & kBPeriodicEnable) && !(ram_[kRegC] & kCIrq)) {
    ram_[kRegC] |= kCIrq;
    m_.pic().raiseIrq(8);
  }
}

}  // namespace pc
