// Virtual time. Stepped: time moves only when the machine idles, is told to advance, or
// touches a port (1 us per access, as on the ISA bus); every run is deterministic. Real time:
// time follows the host's monotonic clock (interactive runs).
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace pc {

using Nanos = int64_t;
inline constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
inline constexpr Nanos kMicrosecond = 1000;
inline constexpr Nanos kMillisecond = 1000 * kMicrosecond;
inline constexpr Nanos kSecond = 1000 * kMillisecond;

enum class ClockMode { Stepped, RealTime };

class Clock {
 public:
  explicit Clock(ClockMode mode = ClockMode::Stepped);

  ClockMode mode() const { return mode_; }
  Nanos now() const { return now_; }

  // Real time: catch up with the host clock. Stepped: nothing.
  void sync();
  // Stepped: move time forward to t (never backwards). Real time: ignored, time is the host's.
  void advanceTo(Nanos t);
  void advanceBy(Nanos d) { advanceTo(now_ + d); }
  // The cost of one bus cycle; stepped mode only.
  void portAccess() {
    if (mode_ == ClockMode::Stepped) now_ += kMicrosecond;
  }

 private:
  ClockMode mode_;
  Nanos now_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// A device whose state changes with time (timers, the refresh toggle, the real-time clock).
class TimedDevice {
 public:
  virtual ~TimedDevice() = default;
  // The next moment at which the device raises an interrupt, or kNever.
  virtual Nanos nextEvent() const = 0;
  // Bring the device up to time `now`, raising the interrupts that fell due.
  virtual void advance(Nanos now) = 0;
};

}  // namespace pc
