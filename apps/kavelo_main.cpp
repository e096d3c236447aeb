#include <cstdlib>
#include <string>

#include "apps/registry.h"
#include "editor/ui/program.h"
#include "platform/host/runner.h"
#include "platform/programs/volkit.h"

// KAVELO_HEAP (bytes) sets KAVELO's heap budget for tests; the program keeps it within its limits.
static uint32_t heapBudget() {
  const char* heap = std::getenv("KAVELO_HEAP");
  if (!heap || !*heap) return 204800;
  char* end = nullptr;
  unsigned long bytes = std::strtoul(heap, &end, 10);
  if (*end != '\0') return 204800;
  return uint32_t(std::min<unsigned long>(bytes, 0xFFFFFFFFul));
}

int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(kavelo::programInfo(heapBudget()));
  programs.add(pc::volkitProgram());  // the package manager, for a %DOSDIR%\BIN\VOLKIT.EXE placeholder
  return pc::runHost(argc, argv, programs, "KAVELO.EXE");
}
