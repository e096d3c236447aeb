// COMMAND.COM on any batch file. The input's first line is the command line that starts it
// (C:\B.BAT and its arguments), the rest is B.BAT. No other program can be found, so the batch
// can only run itself again. Whenever a command waits for a key, "Y" and Enter are typed; after
// a few hundred console calls COMMAND.COM is ended as by 4Ch, since a batch file may loop for
// ever (GOTO, a batch file that starts itself) as it would on DOS.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/pc_rig.h"
#include "platform/shell/batch.h"
#include "platform/shell/command.h"
#include "platform/shell/command_line.h"

namespace {

constexpr int kConsoleCalls = 500;

// The console functions counted and given keys to read.
void watchConsole(fuzz::Pc& pc, int& calls) {
  for (uint8_t fn : {0x01, 0x07, 0x08, 0x0A, 0x0B}) {
    pc::Dos::Function original = pc.dos.function(fn);
    pc::Dos::Function end = pc.dos.function(0x4C);
    pc.dos.setFunction(fn, [&pc, &calls, original, end](pc::Regs& r) {
      if (++calls > kConsoleCalls) {
        pc::Regs e = r;
        e.ax = 0x4C00;
        end(e);
      }
      pc::Regs peek;
      peek.ah = 0x01;
      pc.m.intr(0x16, peek);
      if (peek.zf())
        for (uint16_t key : {uint16_t(0x1559), uint16_t(0x1C0D)}) {  // Y, Enter
          pc::Regs store;
          store.ah = 0x05;
          store.cx = key;
          pc.m.intr(0x16, store);
        }
      original(r);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::string arguments(in.text('\n'));
  std::string_view batch = in.view();

  // The text side on its own.
  for (size_t at = 0; at <= batch.size();) {
    size_t end = std::min(batch.find('\n', at), batch.size());
    std::string_view line = batch.substr(at, end - at);
    pc::shell::CommandLine cl = pc::shell::parseCommandLine(line);
    fuzz::check(cl.command.size() + cl.tail.size() <= line.size(), "command and tail come from the line");
    if (auto r = pc::shell::takeRedirections(line))
      fuzz::check(r->line.size() + r->redirections.input.size() + r->redirections.output.size() <= line.size(),
                  "redirections come from the line");
    fuzz::check(pc::shell::substituteArguments(line, pc::shell::words(arguments)).size() <= pc::shell::kMaxLine,
                "a batch line stays within DOS's limit");
    at = end + 1;
  }

  static fuzz::Pc pc({}, {"COMSPEC=C:\\COMMAND.COM"});
  static int calls = 0;
  static bool watched = (watchConsole(pc, calls), true);
  (void)watched;
  fuzz::Pc::Round round(pc);
  calls = 0;
  pc.put("B.BAT", batch);
  pc::ProgramInfo command = pc::commandInterpreterProgram();
  std::string tail = "/C B " + arguments.substr(0, 120);
  for (char& c : tail)
    if (c == '\r' || c == '\0') c = ' ';
  int code = pc.run("C:\\COMMAND.COM", tail, &command);
  fuzz::check(code >= 0 && code <= 255, "COMMAND.COM starts and ends with an exit code");
  return 0;
}
