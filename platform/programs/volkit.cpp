#include "platform/programs/volkit.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_paths.h"

namespace pc {

namespace {

using namespace volkit;

constexpr const char* kUsage =
    "Usage: VOLKIT install X:\\PATH\\NAME.ZIP   unpacks a package under %DOSDIR%\r\n"
    "       VOLKIT remove NAME                removes an installed package\r\n";

std::vector<std::string> words(std::string_view tail) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i > start) out.emplace_back(tail.substr(start, i - start));
  }
  return out;
}

class VolkitProgram : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    DosIo dos(m, entry.ds);
    std::vector<std::string> args = words(dos.commandTail());
    std::string verb = args.empty() ? "" : upperCase(args[0]);
    if (args.size() == 2 && verb == "INSTALL") return install(dos, args[1]);
    if (args.size() == 2 && verb == "REMOVE") return remove(dos, args[1]);
    dos.write(kUsage);
    return kExitUsage;
  }
};

}  // namespace

ProgramInfo volkitProgram() {
  ProgramInfo info;
  info.fileName = "VOLKIT.EXE";
  info.paragraphs = kProgramParagraphs;
  info.create = [] { return std::make_unique<VolkitProgram>(); };
  return info;
}

}  // namespace pc
