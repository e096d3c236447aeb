#include "apps/registry.h"

#include "apps/placeholder_program.h"
#include "platform/shell/command.h"
#include "editor/ui/program.h"
#include "cdimage/trovelle.h"
#include "platform/programs/cdread.h"

namespace ordane {

pc::ProgramRegistry builtInPrograms() {
  pc::ProgramRegistry programs;
  programs.add(pc::commandInterpreterProgram());
  programs.add(kavelo::programInfo());
  programs.add(placeholderProgram("PELLAR.EXE", "PELLAR"));
  programs.add(trovelle::programInfo());
  programs.add(pc::cdreadProgram());
  return programs;
}

}  // namespace ordane
