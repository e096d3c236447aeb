// COMMAND.COM's internal commands: a table of names and the function of each. A function takes
// the command's tail (what followed its name, redirections already taken out, except for IF
// and FOR, whose command runs as a line of its own) and prints its output and messages on
// standard output; a failure leaves its message and status 1 (see fail).
#pragma once

#include <string_view>

namespace pc::shell {

struct Shell;

using CommandFunction = void (*)(Shell& sh, std::string_view tail);

struct InternalCommand {
  std::string_view name;
  CommandFunction run;
  // The tail keeps its redirections, for the command it runs (IF, FOR).
  bool runsACommand = false;
};

// The command of that (upper-case) name; null for none.
const InternalCommand* findInternalCommand(std::string_view name);

// Files: commands_files.cpp, command_copy.cpp.
void commandCopy(Shell& sh, std::string_view tail);
void commandDel(Shell& sh, std::string_view tail);
void commandRen(Shell& sh, std::string_view tail);
void commandType(Shell& sh, std::string_view tail);
// Directories and drives: commands_dirs.cpp.
void commandDir(Shell& sh, std::string_view tail);
void commandCd(Shell& sh, std::string_view tail);
void commandMd(Shell& sh, std::string_view tail);
void commandRd(Shell& sh, std::string_view tail);
void commandVol(Shell& sh, std::string_view tail);
// The environment: commands_env.cpp.
void commandSet(Shell& sh, std::string_view tail);
void commandPath(Shell& sh, std::string_view tail);
void commandPrompt(Shell& sh, std::string_view tail);
// The console and the clock: commands_console.cpp.
void commandCls(Shell& sh, std::string_view tail);
void commandVer(Shell& sh, std::string_view tail);
void commandDate(Shell& sh, std::string_view tail);
void commandTime(Shell& sh, std::string_view tail);
void commandEcho(Shell& sh, std::string_view tail);
void commandPause(Shell& sh, std::string_view tail);
void commandRem(Shell& sh, std::string_view tail);
void commandExit(Shell& sh, std::string_view tail);
// Batch files: commands_batch.cpp.
void commandIf(Shell& sh, std::string_view tail);
void commandGoto(Shell& sh, std::string_view tail);
void commandCall(Shell& sh, std::string_view tail);
void commandFor(Shell& sh, std::string_view tail);
void commandShift(Shell& sh, std::string_view tail);

}  // namespace pc::shell
