/*
 * Supplies the registry each executable extends and the heap budget for KAVELO.
 */
#include "apps/registry.h"

#include <algorithm>
#include <cstdlib>

#include "platform/shell/command.h"

namespace ordane {

pc::ProgramRegistry platformPrograms() {
  pc::ProgramRegistry programs;
  programs.add(pc::commandInterpreterProgram());
  return programs;
}

uint32_t kaveloHeapBudget() {
  const char* heap = std::getenv("KAVELO_HEAP");
  if (!heap || !*heap) return 204800;
  char* end = nullptr;
  unsigned long bytes = std::strtoul(heap, &end, 10);
  // Trailing text rejects the whole value, so "64k" gives the default, while 5000000000 is capped
  // at 4294967295.
  if (*end != '\0') return 204800;
  return uint32_t(std::min<unsigned long>(bytes, 0xFFFFFFFFul));
}

}  // namespace ordane
