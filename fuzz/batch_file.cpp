// COMMAND.COM on any batch file. The input's first line is the command line that starts it
// (C:\B.BAT and its arguments), the rest is B.BAT. No other program can be found, so the batch
// can only run itself again.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/shell/batch.h"
#include "platform/shell/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::string arguments(in.text('\n'));
  std::string_view batch = in.view();

  // The text side on its own.
  std::vector<std::string> args = pc::shell::words(arguments);
  args.insert(args.begin(), "B");
  for (const std::string& line : pc::shell::splitLines(batch)) {
    fuzz::check(line.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
    pc::shell::CommandLine cl = pc::shell::parseCommandLine(line);
    fuzz::check(cl.command.size() + cl.tail.size() <= line.size(), "command and tail come from the line");
  }

  static fuzz::Pc pc({}, {"COMSPEC=C:\\COMMAND.COM"});
  fuzz::Pc::Round round(pc);
  pc.put("B.BAT", batch);
  pc::ProgramInfo command = pc::commandInterpreterProgram();
  std::string tail = "/C B " + arguments.substr(0, 120);
  for (char& c : tail)
    if (c == '\r' || c == '\0') c = ' ';
  int code = pc.run("C:\\COMMAND.COM", tail, &command);
  fuzz::check(code >= 0 && code <= 255, "COMMAND.COM starts and ends with an exit code");
  return 0;
}
