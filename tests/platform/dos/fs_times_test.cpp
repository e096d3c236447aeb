// Host time stamps in DOS form: the conversion that remembers the offset of the last ones gives
// what the host's own conversion gives, across offset changes and in any order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/fs_host.h"

namespace pc::fshost {
namespace {

// Sets TZ for the test's lifetime and puts back what was there.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(FsTimes, RememberedOffsetsGiveTheHostsLocalTime) {
  const char* zones[] = {
      "UTC0",
      "CET-1CEST,M3.5.0,M10.5.0/3",  // clocks go on at 01:00 UTC on the last Sunday of March
      "NZST-12NZDT,M9.5.0,M4.1.0/3",
      "NPT-5:45",
      "<-0930>9:30",
  };
  // 31 March 2024 01:00 UTC: the change of the second zone.
  constexpr int64_t kChange = 1711846800;
  std::vector<int64_t> stamps;
  for (int64_t t = kChange - 7200; t <= kChange + 7200; t += 599) stamps.push_back(t);   // across it
  for (int64_t t = kChange + 7200; t >= kChange - 7200; t -= 1201) stamps.push_back(t);  // and back
  for (int64_t t : {int64_t(0), int64_t(315532799), int64_t(315532800), int64_t(1000000000), int64_t(1000000001),
                    int64_t(1000003599), int64_t(4354819199), int64_t(4354819200), int64_t(-86401)})
    stamps.push_back(t);  // 1970, the first second of 1980, far ahead, before 1970
  // Winter, winter again and the summer between: the same offset at both ends says nothing of
  // the time between them.
  for (int64_t t : {int64_t(1704110400), int64_t(1734264000), int64_t(1719835200)}) stamps.push_back(t);
  for (int64_t t = 1727532000 - 5400; t < 1727532000 + 5400; t += 900) stamps.push_back(t);  // NZ's change
  for (const char* zone : zones) {
    ZoneScope scope(zone);
    LocalTimes times;
    for (int64_t t : stamps) {
      uint16_t time = 0, date = 0, hostTime = 1, hostDate = 1;
      times.toDos(t, time, date);
      toDosTime(t, hostTime, hostDate);
      EXPECT_EQ(time, hostTime) << zone << " at " << t;
      EXPECT_EQ(date, hostDate) << zone << " at " << t;
    }
  }
}

}  // namespace
}  // namespace pc::fshost
