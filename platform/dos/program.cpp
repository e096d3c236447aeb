/*
 * Finds a registered program by a linear scan: of equal names the first added wins, and a later
 * add can invalidate the pointer.
 */
#include "platform/dos/program.h"

#include <cctype>

namespace pc {

const ProgramInfo* ProgramRegistry::find(std::string_view fileName) const {
  for (const auto& p : programs_) {
    if (p.fileName.size() != fileName.size()) continue;
    bool same = true;
    for (size_t i = 0; i < fileName.size() && same; ++i)
      same = std::toupper((unsigned char)p.fileName[i]) == std::toupper((unsigned char)fileName[i]);
    if (same) return &p;
  }
  return nullptr;
}

}  // namespace pc
