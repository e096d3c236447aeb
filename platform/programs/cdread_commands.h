// CDREAD's commands. Each returns the program's exit code and writes its output and its error
// messages to standard output.
#pragma once

#include <string>
#include <vector>

#include "platform/programs/cdread_client.h"

namespace pc::cdread {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitNoDevice = 2;
inline constexpr int kExitDriverError = 3;
inline constexpr int kExitVolume = 4;       // no volume, damaged structures, path not found
inline constexpr int kExitDestination = 5;  // the DOS file cannot be created or written

int commandInfo(Client& c);
int commandDir(Client& c, const std::string& path);
int commandTree(Client& c);
int commandCopy(Client& c, const std::string& path, const std::string& dest);
int commandRead(Client& c, uint32_t first, uint32_t count, const std::string& dest);

}  // namespace pc::cdread
