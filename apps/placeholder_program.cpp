/*
 * Builds a program entry whose instances print one message. The text passes from the factory
 * through the create callback into each instance, which copies it into emulated memory before
 * calling DOS.
 */
#include "apps/placeholder_program.h"

#include "platform/dos/dos_call.h"
#include "platform/machine/machine.h"

namespace ordane {

namespace {

constexpr uint16_t kMessageOffset = 0x0100;  // in the code segment, clear of the entry stub

class PlaceholderProgram : public pc::Program {
 public:
  explicit PlaceholderProgram(std::string message) : message_(std::move(message)) {}

  int main(pc::Machine& m, pc::Regs& entry) override {
    std::string text = message_ + "\r\n";
    for (size_t i = 0; i < text.size(); ++i)
      m.mem().wb(pc::FarPtr(entry.cs, uint16_t(kMessageOffset + i)), uint8_t(text[i]));
    // Function 40h writes CX bytes from DS:DX to handle 1, standard output; DS becomes the code
    // segment because the text was put there.
    pc::Regs r = entry;
    r.ah = 0x40;
    r.bx = 1;
    r.cx = uint16_t(text.size());
    r.ds = entry.cs;
    r.dx = kMessageOffset;
    pc::dosCall(m, r);
    return 0;
  }

 private:
  std::string message_;
};

}  // namespace

pc::ProgramInfo placeholderProgram(std::string fileName, std::string message) {
  pc::ProgramInfo info;
  info.fileName = std::move(fileName);
  info.paragraphs = 0x40;
  // The callback copies its message instead of moving it out, so it can create further instances.
  info.create = [message = std::move(message)] { return std::make_unique<PlaceholderProgram>(message); };
  return info;
}

}  // namespace ordane
