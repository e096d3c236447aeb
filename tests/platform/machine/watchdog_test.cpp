// The stepped machine's watchdog, and the port bus's interceptor it watches through.
#include <gtest/gtest.h>

#include <functional>

#include "platform/machine/machine.h"

namespace pc {
namespace {

// A port device whose reads run a function.
struct FnDevice : PortDevice {
  std::function<uint8_t(uint16_t)> read;
  uint8_t in(uint16_t port) override { return read(port); }
  void out(uint16_t, uint8_t) override {}
};

constexpr Nanos kPeriod = kMillisecond;  // a thousand reads

TEST(Watchdog, EndsAWaitOnAPortThatNeverChanges) {
  Machine m;
  m.setWatchdog(kPeriod);
  int reads = 0;
  try {
    for (;; ++reads) m.in(0x300);  // nobody there: FFh for ever
  } catch (const MachineHung& e) {
    EXPECT_NE(std::string(e.what()).find("port 0300h has read FFh"), std::string::npos) << e.what();
  }
  EXPECT_GE(reads, 990);
  EXPECT_LE(reads, 1010);
}

TEST(Watchdog, LeavesAloneWaitsThatProgress) {
  struct Case {
    const char* what;
    std::function<void(Machine&, int)> pass;
  };
  FnDevice changing;
  int n = 0;
  changing.read = [&](uint16_t) { return uint8_t(++n / 500); };  // changes every 500 reads
  const Case cases[] = {
      {"a value that changes now and then", [](Machine& m, int) { m.in(0x310); }},
      {"an idle now and then",
       [](Machine& m, int i) {
         m.in(0x300);
         if (i % 900 == 899) m.idle();
       }},
      {"another port now and then", [](Machine& m, int i) { m.in(i % 900 == 899 ? 0x301 : 0x300); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.setWatchdog(kPeriod);
    m.setExhaustedGrace(kNever);
    m.placeEntry(FarPtr(0xF000, 0x10), [&](Regs&) { m.out(0x20, 0x20); });
    m.setVector(0x08, FarPtr(0xF000, 0x10));
    m.ports().attach(0x310, 0x310, &changing);
    EXPECT_NO_THROW(for (int i = 0; i < 5000; ++i) c.pass(m, i));
    m.ports().detach(&changing);
  }
  Machine real(ClockMode::RealTime);
  real.setWatchdog(1);
  EXPECT_NO_THROW(for (int i = 0; i < 1000; ++i) real.in(0x300));
}

TEST(Watchdog, WatchesEachNestingLevelOnItsOwn) {
  // A trap-like device that polls another port inside each access: its polls end with the
  // access, so they never add up across the program's accesses...
  Machine m;
  m.setWatchdog(kPeriod);
  FnDevice nested;
  int n = 0;
  nested.read = [&](uint16_t) {
    for (int i = 0; i < 3; ++i) m.in(0x300);
    return uint8_t(++n);
  };
  m.ports().attach(0x310, 0x310, &nested);
  EXPECT_NO_THROW(for (int i = 0; i < 2000; ++i) m.in(0x310));
  // ...but one that waits for ever inside the access is caught there.
  nested.read = [&](uint16_t) {
    for (;;) m.in(0x300);
    return uint8_t(0);
  };
  EXPECT_THROW(m.in(0x310), MachineHung);
  m.ports().detach(&nested);
}

TEST(PortBus, TheInterceptorTakesWhatItClaimsAndUntrappedAccessesPassIt) {
  struct Trap : PortInterceptor {
    int taken = 0;
    bool intercepts(uint16_t port) const override { return port == 0x61; }
    uint8_t in(uint16_t) override { return uint8_t(++taken); }
    void out(uint16_t, uint8_t) override { ++taken; }
  } trap;
  FnDevice dev;
  dev.read = [](uint16_t port) { return uint8_t(port); };
  Machine m;
  m.ports().attach(0x60, 0x61, &dev);
  m.ports().setInterceptor(&trap);
  EXPECT_EQ(m.in(0x61), 1);
  m.out(0x61, 0);
  EXPECT_EQ(m.in(0x60), 0x60);
  EXPECT_EQ(m.inUntrapped(0x61), 0x61);
  EXPECT_EQ(trap.taken, 2);
  m.ports().setInterceptor(nullptr);
  EXPECT_EQ(m.in(0x61), 0x61);
}

TEST(Timer, AReprogrammedRateRunsFromTheMomentOfTheWrite) {
  Machine m;
  int ticks = 0;
  Nanos tickAt = 0;
  m.placeEntry(FarPtr(0xF000, 0x10), [&](Regs&) {
    ++ticks;
    tickAt = m.clock().now();
    m.out(0x20, 0x20);
  });
  m.setVector(0x08, FarPtr(0xF000, 0x10));
  m.clock().advanceBy(20 * kMillisecond);              // the timer's own state is not brought up to date
  Nanos written = m.clock().now() + 3 * kMicrosecond;  // the three OUTs below
  m.out(0x43, 0x36);
  m.out(0x40, 0xA9);  // 1193: about 1 kHz
  m.out(0x40, 0x04);
  m.setExhaustedGrace(kNever);
  m.idle();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(tickAt, written + Nanos(1193) * kSecond / Timer::kInputHz);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(ExhaustedInput, DeviceWorkBetweenIdlesIsNotAWaitForInput) {
  // Timer interrupts every millisecond, whose handler only sends EOI; no input at all.
  struct Case {
    const char* what;
    uint16_t port;  // read between idles; 0: none
    bool ends;
  };
  const Case cases[] = {{"idling only", 0, true}, {"CMOS reads", 0x71, true}, {"a device's status", 0x331, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.setExhaustedGrace(10 * kMillisecond);
    m.placeEntry(FarPtr(0xF000, 0x10), [&](Regs&) { m.out(0x20, 0x20); });
    m.setVector(0x08, FarPtr(0xF000, 0x10));
    m.out(0x43, 0x36);
    m.out(0x40, 0xA9);
    m.out(0x40, 0x04);
    bool ended = false;
    try {
      while (m.clock().now() < 100 * kMillisecond) {
        if (c.port) m.in(c.port);
        m.idle();
      }
    } catch (const RunEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.ends);
  }
}

}  // namespace
}  // namespace pc
