#include "apps/registry.h"
#include "cdimage/trovelle.h"
#include "platform/host/runner.h"
#include "platform/programs/cdread.h"

// TROVELLE, and CDREAD.COM, the CD-ROM redirector client that uses its driver.
int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(trovelle::programInfo());
  programs.add(pc::cdreadProgram());
  return pc::runHost(argc, argv, programs, "TROVELLE.EXE");
}
