/*
 * Registers the platform's programs, KAVELO and VOLKIT, then has the host runner start KAVELO.EXE
 * and returns its result as the exit code.
 */
#include "apps/registry.h"
#include "editor/ui/program.h"
#include "platform/host/runner.h"
#include "platform/programs/volkit.h"

int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(kavelo::programInfo(ordane::kaveloHeapBudget()));
  programs.add(pc::volkitProgram());  // the package manager, for a %DOSDIR%\BIN\VOLKIT.EXE placeholder
  return pc::runHost(argc, argv, programs, "KAVELO.EXE");
}
