#include "platform/shell/shell.h"

#include "platform/shell/command_line.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/messages.h"
#include "platform/shell/redirection.h"

namespace pc::shell {

namespace {

// How deep CALL may nest batch files: DOS gives each a block of memory until there is none.
constexpr size_t kMaxBatchDepth = 32;

bool isDriveChange(const std::string& word, std::string_view tail) {
  return word.size() == 2 && word[1] == ':' && word[0] >= 'A' && word[0] <= 'Z' && trim(tail).empty();
}

void changeDrive(Shell& sh, char letter) {
  uint8_t drive = uint8_t(letter - 'A');
  sh.dos.selectDrive(drive);
  // A drive letter that is no drive is refused; so is one whose current directory DOS cannot give.
  if (sh.dos.currentDrive() != drive || !sh.dos.currentDirectory(uint8_t(drive + 1))) fail(sh, msg::kInvalidDrive);
}

void startBatch(Shell& sh, const std::string& path, const std::vector<std::string>& args, bool call) {
  if (call && sh.batches.size() >= kMaxBatchDepth) return fail(sh, msg::kInsufficientMemory);
  // Its full name: the batch goes on reading it wherever CD goes.
  BatchFile b{sh.dos.trueName(path).value_or(path), 0, args, sh.echo, ++sh.turns};
  if (!call && sh.inBatch()) {
    // Another batch file in place of the one in progress, which ends, as in DOS.
    b.echoBefore = sh.batches.back().echoBefore;
    sh.batches.back() = std::move(b);
    return;
  }
  size_t depth = sh.batches.size();
  sh.batches.push_back(std::move(b));
  // A batch file that FOR's command CALLs may use FOR of its own.
  struct ForState {
    Shell& sh;
    bool was;
    ~ForState() { sh.inFor = was; }
  } forState{sh, sh.inFor};
  sh.inFor = false;
  runBatches(sh, depth + 1);
}

// A program or batch file.
void runExternal(Shell& sh, const CommandLine& cl, bool call) {
  std::optional<std::string> path = findProgram(sh, cl.command);
  if (!path) {
    sh.status = 1;
    sh.dos.printError(msg::kBadCommand);
    sh.dos.printError("\r\n");
    return;
  }
  if (path->ends_with(".BAT")) {
    std::vector<std::string> args{cl.command};
    for (auto& w : words(cl.tail)) args.push_back(std::move(w));
    return startBatch(sh, *path, args, call);
  }
  auto run = sh.dos.exec(*path, cl.tail);
  if (!run) return fail(sh, run.error() == doserr::kNoMemory ? msg::kInsufficientMemory : msg::kBadCommand);
  dosrt::ExitStatus end = sh.dos.exitStatus();
  sh.errorLevel = end.code;
  sh.status = end.code;
  // A program ended by Ctrl-C: the batch that ran it asks whether to go on.
  if (end.type == 1 && sh.inBatch()) askTerminateBatch(sh);
}

// One command of a line, its redirections in place.
void runCommand(Shell& sh, const CommandLine& cl, bool call) {
  std::string word = upperCase(cl.command);
  if (const InternalCommand* internal = findInternalCommand(word)) {
    sh.status = 0;
    return internal->run(sh, cl.tail);
  }
  if (isDriveChange(word, cl.tail)) {
    sh.status = 0;
    return changeDrive(sh, word[0]);
  }
  runExternal(sh, cl, call);
}

// One part of a pipeline: its redirections, then its command.
void runSegment(Shell& sh, std::string_view text, bool call) {
  CommandLine cl = parseCommandLine(text);
  if (cl.command.empty()) return;
  const InternalCommand* internal = findInternalCommand(upperCase(cl.command));
  if (internal && internal->runsACommand) return runCommand(sh, cl, call);
  std::optional<Redirected> r = takeRedirections(text);
  if (!r) return fail(sh, msg::kSyntaxError);
  Redirection applied(sh);
  if (!applied.apply(r->redirections)) return;
  cl = parseCommandLine(r->line);
  if (cl.command.empty()) return;
  runCommand(sh, cl, call);
}

}  // namespace

void fail(Shell& sh, std::string_view message) {
  sh.status = 1;
  say(sh, message);
}

void say(Shell& sh, std::string_view text) { sh.dos.print(std::string(text) + "\r\n"); }

void runLine(Shell& sh, std::string_view line) {
  CommandLine first = parseCommandLine(line);
  if (first.command.empty() || first.command[0] == ':') return;
  // REM's text is a comment, whatever it holds.
  if (upperCase(first.command) == "REM") return;
  std::vector<std::string> parts = splitPipes(line);
  if (parts.size() == 1) return runSegment(sh, line, false);
  for (const std::string& part : parts)
    if (trim(part).empty()) return fail(sh, msg::kSyntaxError);
  runPipeline(sh, parts, [&sh](std::string_view part) { runSegment(sh, part, false); });
}

void runCall(Shell& sh, std::string_view line) {
  std::optional<Redirected> r = takeRedirections(line);
  if (!r) return fail(sh, msg::kSyntaxError);
  Redirection applied(sh);
  if (!applied.apply(r->redirections)) return;
  CommandLine cl = parseCommandLine(r->line);
  if (cl.command.empty()) return;
  runCommand(sh, cl, true);
}

void endAllBatches(Shell& sh) {
  if (sh.batches.empty()) return;
  sh.echo = sh.batches.front().echoBefore;
  sh.batches.clear();
}

BatchMark batchMark(const Shell& sh) {
  return BatchMark{sh.batches.size(), sh.batches.empty() ? 0 : sh.batches.back().turn};
}

bool batchMoved(const Shell& sh, BatchMark mark) {
  if (sh.exitRequested || sh.batches.size() < mark.depth) return true;
  return mark.depth > 0 && sh.batches[mark.depth - 1].turn != mark.turn;
}

bool askTerminateBatch(Shell& sh) {
  char answer = askKey(sh, msg::kTerminateBatch, "YN", true);
  if (answer != 'Y') return false;
  endAllBatches(sh);
  return true;
}

char askKey(Shell& sh, std::string_view question, std::string_view answers, bool breakAnswers) {
  sh.dos.print(question);
  for (;;) {
    uint8_t key = breakAnswers ? sh.dos.readKeyRaw() : sh.dos.readKey();
    if (key == 0) {
      sh.dos.readKeyRaw();  // the second byte of an extended key
      continue;
    }
    char c = key == 0x03 ? answers[0] : char(std::toupper(key));
    if (answers.find(c) == std::string_view::npos) continue;
    sh.dos.print(std::string(1, c) + "\r\n");
    return c;
  }
}

std::string askLine(Shell& sh) {
  std::string line = sh.dos.readLine(sh.dos.at(sh.answerBuffer), 127);
  sh.dos.print("\n");  // the line editor echoed the CR
  return trim(line);
}

void runBatches(Shell& sh, size_t depth) {
  while (sh.batches.size() >= depth && !sh.batches.empty() && !sh.exitRequested) {
    try {
      sh.dos.keyWaiting();  // where DOS takes a Ctrl-C typed while the batch runs
      BatchFile& batch = sh.batches.back();
      auto read = readBatchLine(sh.dos, batch);
      if (!read) {
        fail(sh, msg::kBatchMissing);
        endAllBatches(sh);
        return;
      }
      if (!*read) {  // the batch file ends: the one that called it goes on
        sh.echo = batch.echoBefore;
        sh.batches.pop_back();
        continue;
      }
      std::string line =
          substituteArguments(**read, batch.args, [&sh](const std::string& name) { return variable(sh, name); });
      CommandLine cl = parseCommandLine(line);
      if (!cl.command.empty() && cl.command[0] == ':') continue;  // a label
      if (sh.echo && !cl.quiet) sh.dos.print("\r\n" + promptText(sh) + trim(line) + "\r\n");
      std::string_view text = line;
      if (cl.quiet) text.remove_prefix(line.find('@') + 1);
      runLine(sh, text);
    } catch (const Interrupted&) {
      sh.dos.machine().sti();
      askTerminateBatch(sh);
    }
  }
}

std::optional<std::string> findProgram(Shell& sh, const std::string& command) {
  std::string name = upperCase(command);
  if (name.find_first_of("*?") != std::string::npos) return std::nullopt;
  size_t cut = name.find_last_of("\\:");
  std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
  if (file.empty()) return std::nullopt;
  std::vector<std::string> exts;
  if (file.find('.') != std::string::npos) {
    exts.push_back("");  // as named (a host program may have any extension)
  } else {
    exts = {".COM", ".EXE", ".BAT"};
  }
  std::vector<std::string> dirs{""};
  if (cut == std::string::npos) {
    std::optional<std::string> path = variable(sh, "PATH");
    std::string_view list = path ? std::string_view(*path) : std::string_view();
    while (!list.empty()) {
      size_t semi = list.find(';');
      std::string dir = trim(list.substr(0, semi));
      if (!dir.empty()) dirs.push_back(upperCase(dir.back() == '\\' || dir.back() == ':' ? dir : dir + "\\"));
      if (semi == std::string_view::npos) break;
      list.remove_prefix(semi + 1);
    }
  }
  for (const auto& dir : dirs)
    for (const auto& ext : exts) {
      std::string candidate = dir + name + ext;
      if (sh.dos.isFile(candidate)) return candidate;
    }
  return std::nullopt;
}

std::optional<std::string> variable(Shell& sh, std::string_view name) {
  for (const std::string& s : sh.dos.environment())
    if (s.size() > name.size() && s[name.size()] == '=' && upperCase(s.substr(0, name.size())) == name)
      return s.substr(name.size() + 1);
  return std::nullopt;
}

}  // namespace pc::shell
