#include "apps/registry.h"

#include "platform/shell/command.h"

namespace ordane {

pc::ProgramRegistry platformPrograms() {
  pc::ProgramRegistry programs;
  programs.add(pc::commandInterpreterProgram());
  return programs;
}

}  // namespace ordane
