#include "apps/placeholder_program.h"
#include "apps/registry.h"
#include "platform/host/runner.h"

int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(ordane::placeholderProgram("PELLAR.EXE", "PELLAR"));
  return pc::runHost(argc, argv, programs, "PELLAR.EXE");
}
