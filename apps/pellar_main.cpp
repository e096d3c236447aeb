#include "apps/registry.h"
#include "emulator/pellar.h"
#include "platform/host/runner.h"
#include "platform/programs/mpuplay.h"

// PELLAR, and MPUPLAY.COM, the music player that drives the MPU-401 it emulates. PELLAR gives
// MPU-401 interrupts only to the programs of its table, so MPUPLAY is on Z: under one of those
// names too: GAME.EXE.
int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(pellar::programInfo());
  programs.add(pc::mpuplayProgram());
  programs.add(pc::mpuplayProgram("GAME.EXE"));
  return pc::runHost(argc, argv, programs, "PELLAR.EXE");
}
