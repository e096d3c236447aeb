// Redirection and pipes as COMMAND.COM does them: the standard handles of COMMAND.COM (which
// every program it starts inherits) are saved with 45h and made to lead to the file with 46h,
// then put back. A pipe "A | B" runs A with its output in a temporary file in %TEMP% (or the
// root of the current drive), then B with its input from that file, which then goes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/command_line.h"

namespace pc::shell {

struct Shell;

// The standard handles redirected for as long as it lives.
class Redirection {
 public:
  explicit Redirection(Shell& sh) : sh_(sh) {}
  ~Redirection();
  Redirection(const Redirection&) = delete;
  Redirection& operator=(const Redirection&) = delete;

  // Opens what `r` names and puts it in place; false (the message printed, status 1) when a
  // file cannot be opened or created.
  bool apply(const Redirections& r);
  // An open handle as standard input (0) or output (1); the handle is closed.
  bool use(uint16_t handle, uint16_t standard);

 private:
  Shell& sh_;
  std::optional<uint16_t> saved_[2];  // the handles as they were
};

// Runs each part of a pipeline with `run`, its output into the next one's input.
void runPipeline(Shell& sh, const std::vector<std::string>& parts, const std::function<void(std::string_view)>& run);

}  // namespace pc::shell
