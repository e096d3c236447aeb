#include <cstdlib>
#include <string>

#include "apps/registry.h"
#include "editor/ui/program.h"
#include "platform/host/runner.h"

// KAVELO_HEAP (bytes) sets KAVELO's heap budget for tests; the program keeps it within its limits.
static pc::ProgramRegistry programs() {
  pc::ProgramRegistry all = ordane::builtInPrograms();
  const char* heap = std::getenv("KAVELO_HEAP");
  if (!heap || !*heap) return all;
  char* end = nullptr;
  unsigned long bytes = std::strtoul(heap, &end, 10);
  if (*end != '\0') return all;
  pc::ProgramRegistry chosen;
  for (const pc::ProgramInfo& p : all.all())
    if (p.fileName != "KAVELO.EXE") chosen.add(p);
  chosen.add(kavelo::programInfo(uint32_t(std::min<unsigned long>(bytes, 0xFFFFFFFFul))));
  return chosen;
}

int main(int argc, char** argv) { return pc::runHost(argc, argv, programs(), "KAVELO.EXE"); }
