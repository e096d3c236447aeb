#include "platform/shell/command.h"

#include <cctype>

#include "platform/machine/machine.h"
#include "platform/shell/command_line.h"
#include "platform/shell/shell.h"

namespace pc {

namespace {

using namespace shell;

constexpr const char* kAutoexec = "C:\\AUTOEXEC.BAT";
// COMMAND.COM's block: the PSP, the entry stub, its Ctrl-C handler's stub, the runtime's
// scratch (the command line's buffer among it), the buffer of the answers to its questions,
// and the transfer buffer that COPY reads and writes through.
constexpr uint16_t kBreakHandler = 0x0108;
constexpr uint16_t kAnswerBuffer = 0x0360;
constexpr dosrt::Scratch kScratch{.transfer = 0x0400, .transferSize = 0x4000};
static_assert(kAnswerBuffer + 130 <= kScratch.transfer);

class CommandInterpreter : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    Shell sh(m, entry.ds, kScratch, kAnswerBuffer);
    // Ctrl-C that DOS takes during a call of COMMAND.COM's own goes back to its command loop;
    // during a program's, the program ends (and a batch asks whether to go on).
    sh.dos.setVector(0x23, m.placeEntry(
                               FarPtr(sh.psp, kBreakHandler),
                               [&sh](Regs& r) {
                                 if (sh.dos.currentPsp() == sh.psp) throw Interrupted{};
                                 r.setCf(true);
                               },
                               sh.psp));
    std::string tail = sh.dos.commandTail();
    // /C line: that line only; otherwise the prompt, with /P the permanent one.
    bool permanent = false;
    for (size_t i = tail.find('/'); i != std::string::npos && i + 1 < tail.size(); i = tail.find('/', i + 1)) {
      char c = char(std::toupper((unsigned char)tail[i + 1]));
      if (c == 'C') return runOnce(sh, std::string_view(tail).substr(i + 2));
      if (c == 'P') permanent = true;
    }
    prompt(sh, permanent);
    return 0;
  }

 private:
  static int runOnce(Shell& sh, std::string_view line) {
    try {
      runLine(sh, line);
    } catch (const Interrupted&) {
      sh.dos.machine().sti();
      endAllBatches(sh);
      sh.status = 1;
    }
    return sh.status;
  }

  // The prompt: lines typed at standard input, one after the other, until EXIT. A permanent
  // interpreter (/P) runs C:\AUTOEXEC.BAT first. Before each prompt after a command, a blank
  // line, as DOS has it.
  static void prompt(Shell& sh, bool permanent) {
    bool afterCommand = false;
    if (permanent && sh.dos.isFile(kAutoexec)) {
      runOnce(sh, kAutoexec);
      afterCommand = true;
    }
    while (!sh.exitRequested) {
      try {
        if (sh.echo) sh.dos.print((afterCommand ? "\r\n" : "") + promptText(sh));
        afterCommand = false;
        std::string line = sh.dos.readLine(127);
        sh.dos.print("\n");  // the line editor echoed the CR
        afterCommand = !trim(line).empty();
        runLine(sh, line);
      } catch (const Interrupted&) {
        // Ctrl-C: DOS has printed ^C; a fresh prompt.
        sh.dos.machine().sti();
        endAllBatches(sh);
        afterCommand = true;
      }
    }
  }
};

}  // namespace

ProgramInfo commandInterpreterProgram() {
  ProgramInfo info;
  info.fileName = "COMMAND.COM";
  info.paragraphs = kScratch.paragraphs();
  info.create = [] { return std::make_unique<CommandInterpreter>(); };
  return info;
}

}  // namespace pc
