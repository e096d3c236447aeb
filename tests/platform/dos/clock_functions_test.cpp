// INT 21h 2Ah-2Dh: the date and time of the real-time clock, set and read through DOS.
#include "tests/platform/dos/dos_fixture.h"

namespace pc::test {
namespace {

class ClockFunctions : public DosFixture {
 protected:
  // Boots before each test, so the date one test sets is not what the next one starts from.
  void SetUp() override { boot(); }

  struct DateRead {
    int year, month, day, weekday;
    bool operator==(const DateRead&) const = default;
  };
  // DOS returns the year in CX, month in DH, day in DL and weekday in AL, counted from Sunday = 0.
  DateRead date() {
    Regs r;
    r.ah = 0x2A;
    r = call21(m, r);
    return {r.cx, r.dh, r.dl, r.al};
  }
  // Returns DOS's answer in AL: 0 when the date is accepted, FFh when it is refused.
  uint8_t setDate(int year, int month, int day) {
    Regs r;
    r.ah = 0x2B;
    r.cx = uint16_t(year);
    r.dh = uint8_t(month);
    r.dl = uint8_t(day);
    return call21(m, r).al;
  }
  uint8_t setTime(int hour, int minute, int second, int hundredths) {
    Regs r;
    r.ah = 0x2D;
    r.ch = uint8_t(hour);
    r.cl = uint8_t(minute);
    r.dh = uint8_t(second);
    r.dl = uint8_t(hundredths);
    return call21(m, r).al;
  }
};

TEST_F(ClockFunctions, DatesAreSetAndReadWithTheirWeekday) {
  EXPECT_EQ(date(), (DateRead{2026, 1, 1, 4}));  // the stepped clock's start, a Thursday
  // The weekday of a refused date is a filler that is not compared.
  struct Case {
    int year, month, day;
    uint8_t al;
    int weekday;
  } cases[] = {
      {1999, 12, 31, 0, 5},   {2000, 2, 29, 0, 2},    {1980, 1, 1, 0, 2},      {2099, 12, 31, 0, 4},
      {1999, 2, 29, 0xFF, 0}, {2000, 13, 1, 0xFF, 0}, {1979, 12, 31, 0xFF, 0}, {2100, 1, 1, 0xFF, 0},
      {2024, 4, 31, 0xFF, 0}, {2024, 0, 10, 0xFF, 0},
  };
  // Holds the last accepted date. After 2099-12-31 the six refused rows must all still read back
  // that day with weekday 4.
  DateRead last = date();
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.year) + "-" + std::to_string(k.month) + "-" + std::to_string(k.day));
    EXPECT_EQ(setDate(k.year, k.month, k.day), k.al);
    if (k.al == 0) last = {k.year, k.month, k.day, k.weekday};
    EXPECT_EQ(date(), last);  // a date DOS refuses leaves the clock as it was
  }
}

TEST_F(ClockFunctions, TimesAreSetAndReadAndBadOnesRefused) {
  EXPECT_EQ(setTime(13, 45, 30, 0), 0);
  Regs r;
  r.ah = 0x2C;
  r = call21(m, r);
  EXPECT_EQ(r.ch, 13);
  EXPECT_EQ(r.cl, 45);
  EXPECT_EQ(r.dh, 30);
  // Only the range is checked, so the test does not depend on the clock standing still after the
  // set.
  EXPECT_LT(r.dl, 100);
  // Each row puts one field just past its highest value and leaves the others at zero.
  for (auto [h, mi, s, hu] : {std::array{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 100}})
    EXPECT_EQ(setTime(h, mi, s, hu), 0xFF) << h << ":" << mi << ":" << s << "." << hu;
  // The earlier read overwrote r, so the function number is loaded again. Hour 13 shows that no
  // refused call changed the hour.
  r.ah = 0x2C;
  EXPECT_EQ(call21(m, r).ch, 13);
}

}  // namespace
}  // namespace pc::test
