// The host signals that end a run cleanly: SIGTERM, SIGHUP and SIGINT. Their handler only
// notes the first one that came and wakes whoever waits for host input; the machine reads the
// note at its instruction boundaries (Machine::stopOn) and ends the run there, so the runner
// closes its files, removes its temporary directories and writes its outputs whole. Signals
// belong to the whole host process, so the note does too: there is one StopSignals at a time.
#pragma once

#include <csignal>

#include "platform/dos/unique_fd.h"

namespace pc {

class StopSignals {
 public:
  // Catches the three signals until destroyed, when their earlier handlers come back.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first of the signals that came, or 0.
  int pending() const;
  // The same, where the machine reads it.
  const volatile sig_atomic_t* flag() const;
  // Readable from the moment a signal came: a wait for input watches it beside its own
  // descriptor, so that no wait outlasts the signal.
  int wakeFd() const { return wakeRead_.get(); }

 private:
  UniqueFd wakeRead_, wakeWrite_;
  struct sigaction previous_[3]{};
};

// The signal's name: "SIGTERM".
const char* signalName(int sig);

}  // namespace pc
