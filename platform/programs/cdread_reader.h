// A unit's volume read through a Client: its primary volume descriptor, and the entries of its
// directories. Shared by CDREAD and the CD-ROM redirector CDDRIVE.
#pragma once

#include <optional>
#include <vector>

#include "platform/programs/cdread_client.h"
#include "platform/programs/cdread_volume.h"

namespace pc::cdread {

inline constexpr uint32_t kMaxDirectoryBytes = 16u << 20;  // larger directories are taken as damaged

enum class ReadFailure {
  None,
  Driver,    // a request failed (the client's status and stalled tell how)
  NoVolume,  // no primary volume descriptor of either layout
  Damaged,   // a directory larger than kMaxDirectoryBytes, or not inside the volume
};

// The primary volume descriptor among those from sector 16 on.
std::optional<Volume> readVolume(Client& c, ReadFailure& why);

// The entries of a directory ("." and ".." left out), in the order of its records.
std::optional<std::vector<DirEntry>> readDirectory(Client& c, const Volume& volume, const DirEntry& dir,
                                                   ReadFailure& why);

}  // namespace pc::cdread
