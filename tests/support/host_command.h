// Host commands for the tests that run the executables as a user does: through the shell,
// with standard output and standard error together.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ordane::test {

struct HostRun {
  int status;          // the exit status; -1 when the command did not exit normally
  std::string output;  // standard output and standard error
};

HostRun runHost(const std::string& command);
// An executable of this build (`name` in its bin directory), by its absolute path.
std::filesystem::path builtExecutable(std::string_view name);
// `s` as one word for the shell, whatever it holds.
std::string shellQuoted(std::string_view s);

}  // namespace ordane::test
