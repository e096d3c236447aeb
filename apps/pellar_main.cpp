#include "apps/placeholder_program.h"
#include "apps/registry.h"
#include "platform/host/runner.h"
#include "platform/programs/mpuplay.h"

int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(ordane::placeholderProgram("PELLAR.EXE", "PELLAR"));
  programs.add(pc::mpuplayProgram());  // plays music through the MPU-401 that PELLAR serves
  return pc::runHost(argc, argv, programs, "PELLAR.EXE");
}
