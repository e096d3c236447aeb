/*
 * Turns a configuration into an installed manager or a printable name. Both paths go through
 * withDefaultVersion first, so the text and the device agree on the version.
 */
#include "platform/memmgr/memory_manager.h"

#include <cstdio>

#include "platform/dos/dos_call.h"
#include "platform/dos/dos_interface.h"
#include "platform/memmgr/emm386.h"
#include "platform/memmgr/qemm.h"

namespace pc {

MemoryManagerConfig withDefaultVersion(MemoryManagerConfig c) {
  // Only 0.0 counts as unset: a configured 8.0 keeps its minor version of 0.
  if (c.major == 0 && c.minor == 0) {
    if (c.kind == MemoryManagerKind::Qemm) c.major = 8, c.minor = 3;
    if (c.kind == MemoryManagerKind::Emm386) c.major = 4, c.minor = 49;
  }
  return c;
}

std::string describe(const MemoryManagerConfig& config) {
  MemoryManagerConfig c = withDefaultVersion(config);
  if (c.kind == MemoryManagerKind::None) return "none";
  char minor[8];
  // Two digits keep minor version 3 apart from 30: 8.03, not 8.3.
  std::snprintf(minor, sizeof minor, "%02u", unsigned(c.minor));
  std::string name = c.kind == MemoryManagerKind::Qemm ? "QEMM " : "EMM386 ";
  return name + std::to_string(c.major) + "." + minor +
         (c.kind == MemoryManagerKind::Emm386 && c.noEms ? " (NOEMS)" : "");
}

std::unique_ptr<MemoryManager> installMemoryManager(Machine& m, const MemoryManagerConfig& config) {
  MemoryManagerConfig c = withDefaultVersion(config);
  if (c.kind == MemoryManagerKind::None) return nullptr;
  Regs r;
  r.ah = 0x52;
  r = dosCall(m, r);
  // The call returns the list of lists in ES:BX. The NUL header lies inside that list, so its
  // address is computed, not read from a pointer.
  FarPtr nul(r.es, uint16_t(r.bx + lol::kNulDevice));
  if (c.kind == MemoryManagerKind::Qemm) return std::make_unique<Qemm>(m, nul, c.major, c.minor);
  return std::make_unique<Emm386>(m, nul, c.major, c.minor, c.noEms);
}

}  // namespace pc
