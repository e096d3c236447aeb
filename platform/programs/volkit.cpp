/*
 * Splits the command tail into words and hands the second one to install or remove, whose exit
 * code becomes the program's. The verb matches in either case; anything but exactly two words with
 * a known verb prints the usage text and gives kExitUsage.
 */
#include "platform/programs/volkit.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/programs/command_words.h"
#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_paths.h"

namespace pc {

namespace {

using namespace volkit;

constexpr const char* kUsage =
    "Usage: VOLKIT install X:\\PATH\\NAME.ZIP   unpacks a package under %DOSDIR%\r\n"
    "       VOLKIT remove NAME                removes an installed package\r\n";

class VolkitProgram : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    dosrt::Runtime dos(m, entry.ds, kScratch);
    std::vector<std::string> args = commandWords(dos.commandTail());
    std::string verb = args.empty() ? "" : upperAscii(args[0]);
    if (args.size() == 2 && verb == "INSTALL") return install(dos, args[1]);
    if (args.size() == 2 && verb == "REMOVE") return remove(dos, args[1]);
    dos.print(kUsage);
    return kExitUsage;
  }
};

}  // namespace

ProgramInfo volkitProgram() {
  ProgramInfo info;
  info.fileName = "VOLKIT.EXE";
  // Sized from the same kScratch that main gives the runtime, so the transfer buffer lies inside
  // the program's block.
  info.paragraphs = kScratch.paragraphs();
  info.create = [] { return std::make_unique<VolkitProgram>(); };
  return info;
}

}  // namespace pc
