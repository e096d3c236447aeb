// Batch files: the state of one in progress, its lines read one at a time from where the last
// one ended (so that GOTO can move it, and a batch file changed while it runs goes on from the
// same place, as in DOS), labels, and the %0-%9 and %NAME% of its lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/programs/dosrt/dosrt.h"

namespace pc::shell {

struct BatchFile {
  std::string path;               // the file as found ("C:\BIN\GO.BAT")
  uint32_t offset = 0;            // where its next line starts
  std::vector<std::string> args;  // %0, %1...; SHIFT drops the first
  bool echoBefore = true;         // ECHO as it was when the batch began
  uint64_t turn = 0;              // changes when GOTO moves it or another batch takes its place
};

// The line at the batch's offset, without its line end (CR LF, LF or CR), cut to the 127
// characters DOS takes; the offset moves past it. Nothing at the end of the file (an
// end-of-file byte, 1Ah, ends it too); the DOS error when the file cannot be read.
dosrt::DosResult<std::optional<std::string>> readBatchLine(dosrt::Runtime& dos, BatchFile& batch);

// GOTO: the offset of the line after the label (":NAME", its first 8 characters compared
// without regard to case); nothing when the file has no such label.
dosrt::DosResult<std::optional<uint32_t>> findLabel(dosrt::Runtime& dos, const BatchFile& batch,
                                                    std::string_view label);

// The value of an environment variable by its upper-case name; nothing when it is not set.
using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

// Replaces %0 to %9 by the arguments (missing ones by nothing) and %% by %; with `lookup`, also
// %NAME% by the variable's value (nothing when it is not set), as batch files have it. Every
// other % stays as it is. The line ends at DOS's 127 characters, however long it would grow.
std::string substituteArguments(std::string_view line, const std::vector<std::string>& args,
                                const Lookup& lookup = nullptr);

}  // namespace pc::shell
