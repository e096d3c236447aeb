// A package's list of files as %DOSDIR%\PACKAGES keeps it: one package path a line
// ("BIN\EDIT.EXE", relative to the DOS directory), each ended by CR LF. The journals of an
// install or a removal in progress (volkit_records.h) have the same form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/outcome.h"

namespace pc::volkit {

inline constexpr uint32_t kMaxListBytes = 1u << 20;

// The files a list names, in its order. CR LF, LF or CR end a line; Ctrl-Z is dropped; blank
// lines and the marker lines "Begin3" and "End" are skipped. Fails, naming the line, when a
// line is no package path (it would leave the DOS directory, is not a DOS name, lies in
// PACKAGES or names a directory).
Result<std::vector<std::string>, std::string> readList(std::span<const uint8_t> bytes);

// The text of a list that names `files`.
std::string listText(const std::vector<std::string>& files);

}  // namespace pc::volkit
