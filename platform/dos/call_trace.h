// A trace of DOS calls for the host's user (the runner's --trace): a line per INT 21h call with
// the registers that matter to its function and its result, CF and AX. A call made while
// another is in progress (by a device driver, a resident program, or a program that an exec
// started) comes indented below it; the outer call's result then follows on a line of its own.
//
//   21h AX=3D00 DS:DX="C:\README.TXT" -> CF=0 AX=0005
//   21h AX=4B00 DS:DX="Z:\TOOL.EXE" ...
//     21h AX=4C00 -> ends the program
//   21h AX=4B00 -> CF=0 AX=0000
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace pc {

class CallTrace {
 public:
  explicit CallTrace(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

  void enter(const Regs& r, const Memory& mem);
  // `dta`: the disk transfer area now; `ended`: the call did not return, the program ended in it.
  void leave(const Regs& r, const Memory& mem, FarPtr dta, bool ended);

 private:
  struct Open {
    uint16_t ax;
    std::string text;
    bool shown = false;
  };
  void emit(size_t depth, const std::string& line);

  std::function<void(std::string_view)> sink_;
  std::vector<Open> open_;
};

}  // namespace pc
