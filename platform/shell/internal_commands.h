// COMMAND.COM's internal commands that work on drives, files and the environment. Each takes
// the command's tail, writes its output and its messages to standard output, and answers
// whether it did what it was asked.
#pragma once

#include <string_view>

#include "platform/shell/dos_calls.h"

namespace pc::shell {

// DIR [path]: the volume label, the directory's entries (hidden and system ones left out) with
// size or <DIR>, date and time, then the count of files, their bytes and the bytes free.
bool commandDir(DosCalls& dos, std::string_view tail);
// CD [path], CHDIR: without a path, the current directory (of the drive named, "CD D:").
bool commandCd(DosCalls& dos, std::string_view tail);
// TYPE file: the file's bytes to standard output, up to an end-of-file byte (1Ah).
bool commandType(DosCalls& dos, std::string_view tail);
// SET: the environment; SET NAME=value sets a variable (its name in upper case), SET NAME=
// removes it.
bool commandSet(DosCalls& dos, std::string_view tail);
// PATH: the search path; PATH dirs sets it, PATH ; clears it.
bool commandPath(DosCalls& dos, std::string_view tail);

}  // namespace pc::shell
