// The start-up check and the version routines, under the DOS versions that matter.
#include <gtest/gtest.h>

#include "editor/services/dos_services.h"
#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

// The low byte of the word is the major version and the high byte the minor one: 1E03h is 3 and
// 30, "3.30". The minor part has at least two digits, as in 0105h giving "5.01".
TEST(VersionTextTest, Cases) {
  struct Case {
    uint16_t v;
    const char* want;
  };
  for (Case c : {Case{0x1E03, "DOS 3.30"}, Case{0x0004, "DOS 4.00"}, Case{0x0A07, "DOS 7.10"}, Case{0x1606, "DOS 6.22"},
                 Case{0x0105, "DOS 5.01"}, Case{0xFF0A, "DOS 10.255"}})
    EXPECT_EQ(VersionText(c.v).str(), c.want) << std::hex << c.v;
}

class StartupTest : public ServicesTest {};

// StartDosServices does not return on this path, so the flag set after it stays false and Run
// hands back the exit code.
TEST_F(StartupTest, OldDosEndsWithTheVersionLineAndExitCode1) {
  version = 0x1E03;
  bool after = false;
  int code = Run([&](Services& svc) {
    StartDosServices(svc);
    after = true;
  });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(after);
  EXPECT_EQ(console, "This program requires DOS 4.00+. Your version says it is DOS 3.30\r\n");
}

// As a plain number 0004h is below the refused 1E03h, so the check has to judge the major version
// in the low byte.
TEST_F(StartupTest, DosFourAndLaterAndFFFFhPass) {
  for (uint16_t v : {uint16_t(0x0004), uint16_t(0x0A04), uint16_t(0x1606), uint16_t(0x0A07), uint16_t(0xFFFF)}) {
    version = v;
    uint16_t seen = 0;
    int code = Run([&](Services& svc) {
      // A leftover error is planted to show that it is gone after start-up.
      svc.DosError = 99;
      StartDosServices(svc);
      seen = DosVersion(svc);
      EXPECT_EQ(svc.DosError, 0);
    });
    EXPECT_EQ(code, 0) << std::hex << v;
    EXPECT_EQ(seen, v);
    EXPECT_EQ(console, "");
  }
}

TEST_F(StartupTest, RecordsTheRunVectors) {
  Run([&](Services& svc) {
    StartDosServices(svc);
    for (size_t i = 0; i < RunVectors.size(); ++i)
      EXPECT_EQ(svc.RunVectorTable[i], svc.m.vector(RunVectors[i])) << int(RunVectors[i]);
  });
}

}  // namespace
}  // namespace kavelo::testing
