// COMMAND.COM's state while it runs, and the steps every command shares: running a line (its
// pipes and redirections, then an internal command, a batch file or a program), the batch
// files in progress, the prompt, and how a message is printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/programs/dosrt/dosrt.h"
#include "platform/shell/batch.h"

namespace pc::shell {

// Thrown by COMMAND.COM's Ctrl-C handler when DOS breaks one of COMMAND.COM's own calls (the
// prompt's line, PAUSE, a question): it unwinds to the prompt or the batch loop, as DOS's
// COMMAND.COM goes back to its command loop. It never leaves COMMAND.COM's code.
struct Interrupted {};

struct Shell {
  Shell(Machine& m, uint16_t psp, dosrt::Scratch scratch, uint16_t answerBuffer)
      : dos(m, psp, scratch), psp(psp), answerBuffer(answerBuffer) {}

  dosrt::Runtime dos;
  uint16_t psp;
  uint16_t answerBuffer;  // 130 bytes in COMMAND.COM's block for askLine
  bool echo = true;
  bool exitRequested = false;
  // ERRORLEVEL: the exit code of the last program run.
  uint8_t errorLevel = 0;
  // What COMMAND /C returns: the last program's exit code, or 1 when COMMAND.COM itself
  // failed the last command (a bad command, a missing file...).
  int status = 0;
  std::vector<BatchFile> batches;  // innermost last
  uint64_t turns = 0;              // gives each BatchFile::turn
  bool inFor = false;

  bool inBatch() const { return !batches.empty(); }
};

// Where the batch in progress stands, to tell whether a command sent it elsewhere (GOTO,
// another batch file in its place, the end of the batch jobs): FOR and a pipeline stop then.
struct BatchMark {
  size_t depth = 0;
  uint64_t turn = 0;
};
BatchMark batchMark(const Shell& sh);
bool batchMoved(const Shell& sh, BatchMark mark);

// A message and CR LF on standard output; the command failed (status 1).
void fail(Shell& sh, std::string_view message);
// Text and CR LF on standard output.
void say(Shell& sh, std::string_view text);

// Runs a command line as typed or read from a batch file: its pipes and redirections, then
// the command. A batch file that it starts runs to its end before it returns (unless it takes
// the place of the batch in progress, which goes on in the batch loop).
void runLine(Shell& sh, std::string_view line);
// CALL's line: the same, but a batch file it names runs and the batch in progress goes on after it.
void runCall(Shell& sh, std::string_view line);
// Runs the batch files in progress until fewer than `depth` are left.
void runBatches(Shell& sh, size_t depth);
// Ends every batch file in progress.
void endAllBatches(Shell& sh);
// "Terminate batch job (Y/N)?": true when the answer is yes, and the batch jobs ended.
bool askTerminateBatch(Shell& sh);

// The answer to a question, a key of standard input among `answers` (upper case, no Enter
// needed), echoed with a new line. Ctrl-C breaks the question like any command, unless
// `breakAnswers`: then it answers with the first choice ("Terminate batch job" takes it as yes).
char askKey(Shell& sh, std::string_view question, std::string_view answers, bool breakAnswers = false);
// A line typed as the answer to a question (DATE, TIME, DEL), trimmed; its own buffer, so
// that F3 at the prompt still recalls the last command line.
std::string askLine(Shell& sh);

// The program or batch file a command names, as DOS looks for it: as given when it has an
// extension, else with .COM, .EXE and .BAT; in the current directory, then along PATH unless
// the command names a directory.
std::optional<std::string> findProgram(Shell& sh, const std::string& command);

// "Thu 01-01-2026", as DATE and the prompt's $D show a date; "MS-DOS Version 6.22", as VER
// and $V show DOS's version.
std::string dateText(const dosrt::Date& d);
std::string versionText(Shell& sh);

// The prompt (the PROMPT variable, $P$G when it is not set) as the screen shows it.
std::string promptText(Shell& sh);

// The environment's variable of that name (upper case), nothing when not set.
std::optional<std::string> variable(Shell& sh, std::string_view name);
// Sets a variable, or removes it for an empty value; false (and the message) when the
// environment has no room for it.
bool setVariable(Shell& sh, const std::string& name, const std::string& value);

}  // namespace pc::shell
