// Host programs started by DOS's exec: a host file that is executable on the host runs as a
// host process, its output shown on the DOS console.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/outcome.h"

namespace pc::hostproc {

// A regular file the host would execute: by path, or open (O_PATH will do).
bool isExecutable(const std::filesystem::path& file);
bool isExecutable(int file);
// Whether the file (open, O_PATH will do) holds what the host runs: an ELF program or a script
// that names its interpreter (#!). A DOS program with execute bits (as on a FAT file system
// the host mounts) is none of these.
bool isHostFormat(int file);

// The blank-separated words of a command tail.
std::vector<std::string> splitWords(std::string_view tail);

// Runs the open file `file` (its name `name` given to it as argument 0) with `args`, standard
// input from the open file `input` (/dev/null when it is -1), standard output and standard error through one pipe to
// `output` as the bytes arrive (line ends as CR LF, as the DOS console takes them), in the open directory
// `workingDirectory` unless it is -1. The program is the very file open, whatever its name
// leads to meanwhile. The exit status (for a process ended by a signal, 128 + the signal
// number), or why the process could not start.
Result<int, std::string> run(int file, const std::string& name, const std::vector<std::string>& args,
                             int workingDirectory, const std::function<void(std::string_view)>& output, int input = -1);
// The same by host paths (`workingDirectory` empty: the host's current one).
Result<int, std::string> run(const std::filesystem::path& file, const std::vector<std::string>& args,
                             const std::filesystem::path& workingDirectory,
                             const std::function<void(std::string_view)>& output);

}  // namespace pc::hostproc
