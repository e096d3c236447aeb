#include "apps/registry.h"

#include "apps/placeholder_program.h"
#include "platform/shell/command.h"
#include "editor/ui/program.h"

namespace ordane {

pc::ProgramRegistry builtInPrograms() {
  pc::ProgramRegistry programs;
  programs.add(pc::commandInterpreterProgram());
  programs.add(kavelo::programInfo());
  programs.add(placeholderProgram("PELLAR.EXE", "PELLAR"));
  programs.add(placeholderProgram("TROVELLE.EXE", "TROVELLE"));
  return programs;
}

}  // namespace ordane
