/*
 * Wraps a test's function in a program object, which passes itself to the function as the third
 * argument.
 */
#include "tests/support/test_program.h"

#include <memory>

namespace ordane::test {

namespace {

class FunctionProgram : public pc::Program {
 public:
  explicit FunctionProgram(ProgramMain main) : main_(std::move(main)) {}
  int main(pc::Machine& m, pc::Regs& entry) override { return main_(m, entry, *this); }

 private:
  ProgramMain main_;
};

}  // namespace

pc::ProgramInfo testProgram(std::string fileName, ProgramMain main, uint16_t paragraphs) {
  pc::ProgramInfo info;
  info.fileName = std::move(fileName);
  info.paragraphs = paragraphs;
  // Copies the captured function instead of moving it, so every call to `create` yields a fresh,
  // complete program.
  info.create = [main = std::move(main)] { return std::make_unique<FunctionProgram>(main); };
  return info;
}

}  // namespace ordane::test
