// The host runner: the whole life of one executable. It reads the host options, builds the
// PC (machine, BIOS, DOS with the built-in programs), runs the program and the --then command
// lines, and reports the result.
#pragma once

#include <string_view>

#include "platform/dos/program.h"
#include "platform/host/runner_options.h"

namespace pc {

// Exit statuses of the runner's own outcomes, apart from every exit code that a program of
// this PC documents (in the manner of timeout(1) and env(1)); otherwise the runner returns
// the last program's exit code. Each outcome is also a note on standard error and, with
// --status-file, a line of its word and code ("input-ended 123", "exit 0" for a program's).
inline constexpr int kStatusOutputFailed = 121;  // a --dump, --dump-attrs, --shot or --midi-* file
inline constexpr int kStatusMachineFault = 122;
inline constexpr int kStatusInputEnded = 123;  // the keys or the input ran out while a program waited
inline constexpr int kStatusHung = 124;        // the watchdog ended the run
inline constexpr int kStatusUsage = 125;       // a bad host command line
inline constexpr int kStatusCannotStart = 126;
inline constexpr int kStatusSignal = 128;  // + the number of the signal that ended the run

// `selfName` is the file name of the executable's own program in the registry, "KAVELO.EXE";
// `setup` what the executable adds to the runner's options.
int runHost(int argc, char** argv, const ProgramRegistry& registry, std::string_view selfName,
            const HostSetup& setup = {});

}  // namespace pc
