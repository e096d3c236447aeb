// What the media builder takes from a package's LSM file (APPINFO\NAME.LSM in its archive):
// the version and the description, read by the rules KAVELO reads them by.
#pragma once

#include <string>
#include <string_view>

namespace ordane::media {

struct LsmFacts {
  std::string version;      // "" when the file gives none (or "-")
  std::string description;  // the description's lines joined by blanks, on one line
  bool hasEnd = false;      // an "End" line closes the metadata
};

// Lines end in CR LF, LF or CR. Keys are matched without regard to case at the start of a
// line (leading blanks allowed) and followed directly by a colon. The description is the value
// of "Description:" and the lines after it inside the Begin3 block up to the next key KAVELO
// knows or the End line; a value of "-" counts as empty.
LsmFacts readLsm(std::string_view text);

// The LSM text as the package information file holds it: DOS lines (CR LF) up to and
// including its End line, which is added when the file has none, so that the file list after
// it is never read as metadata.
std::string pkginfoHead(std::string_view lsm);

}  // namespace ordane::media
