// ordane-pc: one PC with everything. Drive Z: holds the three programs (KAVELO, TROVELLE and
// PELLAR) and the platform's own (COMMAND.COM, CDREAD, CDDRIVE, VOLKIT, MPUPLAY); the PC
// starts the command interpreter's prompt, which runs C:\AUTOEXEC.BAT first. --cdrom attaches
// image files as CD-ROM drives (apps/cdrom_images.h).
#include "apps/cdrom_images.h"
#include "apps/registry.h"
#include "cdimage/trovelle.h"
#include "editor/ui/program.h"
#include "emulator/pellar.h"
#include "platform/host/runner.h"
#include "platform/programs/cddrive.h"
#include "platform/programs/cdread.h"
#include "platform/programs/mpuplay.h"
#include "platform/programs/volkit.h"

int main(int argc, char** argv) {
  pc::ProgramRegistry programs = ordane::platformPrograms();
  programs.add(kavelo::programInfo(ordane::kaveloHeapBudget()));
  programs.add(trovelle::programInfo());
  programs.add(pellar::programInfo());
  programs.add(pc::cdreadProgram());
  programs.add(pc::cddriveProgram());
  programs.add(pc::volkitProgram());
  programs.add(pc::mpuplayProgram());
  programs.add(pc::mpuplayProgram("GAME.EXE"));  // a name PELLAR gives MPU-401 interrupts

  ordane::CdromImages images;
  pc::HostSetup setup;
  setup.defaultTail = "/P";
  setup.options.push_back(images.option());
  setup.prepare = [&images](pc::RunnerOptions& o) { return images.prepare(o); };
  return pc::runHost(argc, argv, programs, "COMMAND.COM", setup);
}
