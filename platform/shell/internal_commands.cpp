/*
 * Ties the name of each internal command to the function that runs it, through a constant table
 * and one lookup that walks it from the front. Some functions stand under two names, such as CD
 * and CHDIR, so an alias is just one more row.
 */
#include "platform/shell/internal_commands.h"

#include <array>

namespace pc::shell {

namespace {

// The array takes its size from its rows, so a new command needs no count changed, and the lookup
// does not depend on their order.
constexpr std::array kCommands = {
    InternalCommand{"CALL", commandCall},     InternalCommand{"CD", commandCd},
    InternalCommand{"CHDIR", commandCd},      InternalCommand{"CLS", commandCls},
    InternalCommand{"COPY", commandCopy},     InternalCommand{"DATE", commandDate},
    InternalCommand{"DEL", commandDel},       InternalCommand{"DIR", commandDir},
    InternalCommand{"ECHO", commandEcho},     InternalCommand{"ERASE", commandDel},
    InternalCommand{"EXIT", commandExit},     InternalCommand{"FOR", commandFor, true},
    InternalCommand{"GOTO", commandGoto},     InternalCommand{"IF", commandIf, true},
    InternalCommand{"MD", commandMd},         InternalCommand{"MKDIR", commandMd},
    InternalCommand{"PATH", commandPath},     InternalCommand{"PAUSE", commandPause},
    InternalCommand{"PROMPT", commandPrompt}, InternalCommand{"RD", commandRd},
    InternalCommand{"REM", commandRem},       InternalCommand{"REN", commandRen},
    InternalCommand{"RENAME", commandRen},    InternalCommand{"RMDIR", commandRd},
    InternalCommand{"SET", commandSet},       InternalCommand{"SHIFT", commandShift},
    InternalCommand{"TIME", commandTime},     InternalCommand{"TYPE", commandType},
    InternalCommand{"VER", commandVer},       InternalCommand{"VOL", commandVol},
};

}  // namespace

// The match is exact, so "dir" finds nothing. The pointer leads into the static table: it stays
// valid and is not to be freed.
const InternalCommand* findInternalCommand(std::string_view name) {
  for (const InternalCommand& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace pc::shell
