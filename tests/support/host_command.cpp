/*
 * Runs shell commands through a pipe and reads their output to its end before collecting the exit
 * status.
 */
#include "tests/support/host_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace ordane::test {

HostRun runHost(const std::string& command) {
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  std::string output;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::filesystem::path builtExecutable(std::string_view name) { return std::filesystem::path(ORDANE_BIN_DIR) / name; }

std::string shellQuoted(std::string_view s) {
  std::string q = "'";
  // A quote inside closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace ordane::test
