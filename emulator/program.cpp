/*
 * Describes the program to the DOS layer and, when started, runs the installer on the entry DS.
 */
#include <memory>

#include "emulator/installer/installer.h"
#include "emulator/pellar.h"

namespace pellar {

namespace {

class PellarProgram : public pc::Program {
 public:
  int main(pc::Machine& m, pc::Regs& entry) override {
    installer_ = std::make_unique<Installer>(m, entry.ds);
    return RunPellar(*installer_);
  }

 private:
  // A member, not a local of main, so the installer lives as long as the program object.
  std::unique_ptr<Installer> installer_;
};

}  // namespace

pc::ProgramInfo programInfo() {
  pc::ProgramInfo info;
  info.fileName = "PELLAR.EXE";
  info.paragraphs = kProgramParagraphs;
  info.create = [] { return std::make_unique<PellarProgram>(); };
  return info;
}

}  // namespace pellar
