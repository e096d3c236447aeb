// The host runner: the whole life of one executable. It reads the host options, builds the
// PC (machine, BIOS, DOS with the built-in programs), runs the program and the --then command
// lines, and reports the result.
#pragma once

#include <string_view>

#include "platform/dos/program.h"
#include "platform/host/runner_options.h"

namespace pc {

// Exit statuses of the runner itself; otherwise it returns the last program's exit code.
inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusInputEnded = 3;
inline constexpr int kStatusMachineFault = 4;
inline constexpr int kStatusCannotStart = 5;
inline constexpr int kStatusOutputFailed = 6;  // a --dump, --dump-attrs, --shot or --midi-* file
inline constexpr int kStatusHung = 7;          // the watchdog ended the run

// `selfName` is the file name of the executable's own program in the registry, "KAVELO.EXE";
// `setup` what the executable adds to the runner's options.
int runHost(int argc, char** argv, const ProgramRegistry& registry, std::string_view selfName,
            const HostSetup& setup = {});

}  // namespace pc
