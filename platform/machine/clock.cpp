/*
 * Moves virtual time forward only: both ways of setting it ignore a moment that is not later than
 * now_, and each works in one mode.
 */
#include "platform/machine/clock.h"

namespace pc {

Clock::Clock(ClockMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

void Clock::sync() {
  if (mode_ != ClockMode::RealTime) return;
  auto host = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
  if (host.count() > now_) now_ = host.count();
}

void Clock::advanceTo(Nanos t) {
  if (mode_ == ClockMode::Stepped && t > now_) now_ = t;
}

}  // namespace pc
