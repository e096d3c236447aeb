/*
 * Makes the installer a program that the emulated DOS can start: the registry entry creates a
 * program object, whose main sets up fresh state and hands it to runTrovelle.
 */
#include <memory>

#include "cdimage/installer.h"
#include "cdimage/trovelle.h"

namespace trovelle {

namespace {

class TrovelleProgram : public pc::Program {
 public:
  int main(pc::Machine& m, pc::Regs& entry) override {
    state_ = std::make_unique<Trovelle>(m);
    // DOS starts an EXE with DS holding its PSP segment.
    state_->psp = entry.ds;
    return runTrovelle(*state_);
  }

 private:
  std::unique_ptr<Trovelle> state_;
};

}  // namespace

pc::ProgramInfo programInfo() {
  pc::ProgramInfo info;
  info.fileName = "TROVELLE.EXE";
  info.paragraphs = kProgramParagraphs;
  info.create = [] { return std::make_unique<TrovelleProgram>(); };
  return info;
}

}  // namespace trovelle
