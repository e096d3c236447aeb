/*
 * Turns one line of text into an action, whether it was typed, passed after /C or read from a
 * batch file. CommandInterpreter::main takes the command tail from the PSP and gives it to an
 * Interpreter. runCommand tries the built-in words first, then a drive letter, then a file on
 * disk. For a batch file, runBatch expands each line and sends it back through runCommand, with
 * depth counting the nesting. The lines share echo_, exit_ and lastExit_; both loops poll exit_,
 * so EXIT inside a batch file also ends the prompt that started it.
 */
#include "platform/shell/command.h"

#include <cctype>
#include <optional>

#include "platform/dos/dos_interface.h"
#include "platform/dos/process.h"
#include "platform/machine/machine.h"
#include "platform/shell/batch.h"
#include "platform/shell/dos_calls.h"
#include "platform/shell/internal_commands.h"

namespace pc {

namespace {

using namespace shell;

// A longer batch file is cut at this size by readFile, not refused.
constexpr size_t kMaxBatchBytes = 64 * 1024;
// A typed line has depth 0, so its batch file runs at depth 1. Files 1 to 16 of a chain run; the
// 17th is refused. The limit bounds C++ recursion, because the runBatch that starts another stays
// on the stack until that one returns.
constexpr int kMaxBatchDepth = 16;
constexpr const char* kAutoexec = "C:\\AUTOEXEC.BAT";

class Interpreter {
 public:
  Interpreter(Machine& m, uint16_t psp) : dos_{m, psp} {}

  int lastExit() const { return lastExit_; }

  // One line typed after /C.
  void runLine(std::string_view line) { runCommand(line, 0); }

  // The prompt: lines typed at standard input, one after the other, until EXIT. A permanent
  // interpreter (/P) runs C:\AUTOEXEC.BAT first.
  void interactive(bool permanent) {
    // Depth 1 matches a batch file started from the prompt, and the path itself serves as argument
    // 0.
    if (permanent && dos_.fileExists(kAutoexec)) runBatch(kAutoexec, {kAutoexec}, 1);
    while (!exit_) {
      dos_.write(dos_.currentDirectory() + ">");
      std::string line = dos_.readLine();
      dos_.write("\n");  // 0Ah echoed the carriage return
      runCommand(line, 0);
      if (!exit_ && !trim(line).empty()) dos_.write("\r\n");
    }
  }

 private:
  // Runs a command; true when it started a batch file (which, as on DOS, ends a running batch).
  bool runCommand(std::string_view line, int depth) {
    CommandLine cl = parseCommandLine(line);
    if (cl.command.empty() || cl.command[0] == ':') return false;
    std::string word = upperCase(cl.command);
    if (word == "ECHO") {
      echo(cl.tail);
      return false;
    }
    if (word == "REM") return false;
    if (word == "EXIT") {
      exit_ = true;
      return false;
    }
    // Only a failure touches lastExit_; after a success the code of an earlier command stays.
    if (auto internal = internalCommand(word)) {
      if (!internal(dos_, cl.tail)) lastExit_ = 1;
      return false;
    }
    // With anything but blanks in the tail, "C:" goes on to findProgram, where its file name is
    // empty, and ends as a bad command.
    if (word.size() == 2 && word[1] == ':' && word[0] >= 'A' && word[0] <= 'Z' && trim(cl.tail).empty()) {
      if (!dos_.selectDrive(word[0])) fail("Invalid drive");
      return false;
    }
    std::optional<std::string> path = findProgram(cl.command);
    if (!path) {
      fail("Bad command or file name");
      return false;
    }
    // findProgram builds the path in upper case, so this comparison needs no case folding.
    if (path->ends_with(".BAT")) {
      std::vector<std::string> args{cl.command};
      for (auto& w : words(cl.tail)) args.push_back(std::move(w));
      runBatch(*path, args, depth + 1);
      // True even if runBatch refused the file: the calling batch file stops either way.
      return true;
    }
    DosCalls::ExecOutcome out = dos_.exec(*path, cl.tail);
    if (out.error) {
      // The file was found a moment ago, so every other failure, such as a file DOS will not load,
      // gets the general message.
      fail(out.error == doserr::kNoMemory ? "Insufficient memory" : "Bad command or file name");
      return false;
    }
    lastExit_ = out.exitCode;
    return false;
  }

  // The whole file is read before its first line runs, so a command that changes or deletes the
  // file does not alter the lines still to come.
  void runBatch(const std::string& path, const std::vector<std::string>& args, int depth) {
    if (depth > kMaxBatchDepth) return fail("Batch files nested too deeply");
    std::optional<std::string> text = dos_.readFile(path, kMaxBatchBytes);
    if (!text) return fail("Batch file missing");
    for (const std::string& raw : splitLines(*text)) {
      if (exit_) return;
      // Expansion comes before parsing, so an argument or variable can supply the command word
      // itself.
      std::optional<std::string> expanded =
          substituteArguments(raw, args, [this](const std::string& name) { return variable(name); });
      if (!expanded) {
        fail("Batch file line longer than " + std::to_string(kMaxLine) + " characters");
        continue;
      }
      const std::string& line = *expanded;
      // Parsed here only to decide on skipping and echoing; runCommand parses the line again.
      CommandLine cl = parseCommandLine(line);
      if (cl.command.empty() || cl.command[0] == ':') continue;
      // The line is shown before it runs, so an ECHO OFF without the quiet mark still appears
      // itself.
      if (echo_ && !cl.quiet) dos_.write(dos_.currentDirectory() + ">" + trim(line) + "\r\n");
      if (runCommand(line, depth)) return;
    }
  }

  // A dot right after the word prints the rest literally: ".ON" prints ON and switches nothing,
  // and "." alone gives an empty line.
  void echo(std::string_view tail) {
    if (!tail.empty() && tail[0] == '.') return dos_.write(std::string(tail.substr(1)) + "\r\n");
    // Only one separator goes, so indentation survives: a tail of three spaces and "hi" prints two
    // spaces and "hi".
    if (!tail.empty() && (tail[0] == ' ' || tail[0] == '\t')) tail.remove_prefix(1);
    std::string word = upperCase(trim(tail));
    if (word.empty()) return dos_.write(echo_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
    if (word == "OFF" || word == "ON") {
      echo_ = word == "ON";
      return;
    }
    dos_.write(std::string(tail) + "\r\n");
  }

  // The file a command names: as given when it has an extension, else with .COM, .EXE and
  // .BAT; in the current directory, then along PATH unless the command names a directory.
  std::optional<std::string> findProgram(const std::string& command) {
    std::string name = upperCase(command);
    size_t cut = name.find_last_of("\\:");
    std::string fileName = cut == std::string::npos ? name : name.substr(cut + 1);
    if (fileName.empty()) return std::nullopt;
    // Only the part after the last backslash or colon is checked for a dot, so "..\EDIT" still
    // gets the three extensions.
    std::vector<std::string> exts = fileName.find('.') != std::string::npos
                                        ? std::vector<std::string>{""}
                                        : std::vector<std::string>{".COM", ".EXE", ".BAT"};
    std::vector<std::string> dirs{""};
    if (cut == std::string::npos) {
      for (auto& d : pathDirectories()) dirs.push_back(d);
    }
    for (const auto& dir : dirs)
      for (const auto& ext : exts) {
        std::string candidate = dir + name + ext;
        if (dos_.fileExists(candidate)) return candidate;
      }
    return std::nullopt;
  }

  // Only the environment's side is upper-cased, so the name must arrive in upper case to match.
  // The test for '=' right behind it keeps PATH from matching PATHEXT=.
  std::optional<std::string> variable(const std::string& name) {
    for (const auto& s : dos_.environment())
      if (s.size() > name.size() && s[name.size()] == '=' && upperCase(s.substr(0, name.size())) == name)
        return s.substr(name.size() + 1);
    return std::nullopt;
  }

  // Each directory ends in a backslash so that findProgram can append a name directly:
  // "c:\dos;;C:\" gives "C:\DOS\" and "C:\".
  std::vector<std::string> pathDirectories() {
    std::vector<std::string> dirs;
    std::optional<std::string> path = variable("PATH");
    std::string_view list = path ? std::string_view(*path) : std::string_view();
    while (!list.empty()) {
      size_t semi = list.find(';');
      std::string dir = trim(list.substr(0, semi));
      if (!dir.empty()) dirs.push_back(upperCase(dir.back() == '\\' ? dir : dir + "\\"));
      // Needed to end the loop: npos + 1 wraps to 0, and remove_prefix(0) would leave the last
      // entry in place forever.
      if (semi == std::string_view::npos) break;
      list.remove_prefix(semi + 1);
    }
    return dirs;
  }

  using Internal = bool (*)(DosCalls&, std::string_view);
  static Internal internalCommand(const std::string& word) {
    if (word == "DIR") return commandDir;
    if (word == "CD" || word == "CHDIR") return commandCd;
    if (word == "TYPE") return commandType;
    if (word == "SET") return commandSet;
    if (word == "PATH") return commandPath;
    return nullptr;
  }

  void fail(std::string_view message) {
    dos_.write(std::string(message) + "\r\n");
    lastExit_ = 1;
  }

  static std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
  }

  DosCalls dos_;
  bool echo_ = true;
  bool exit_ = false;
  int lastExit_ = 0;
};

class CommandInterpreter : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    uint16_t psp = entry.ds;
    std::string tail = psp::readCommandTail(m.mem(), FarPtr(psp, psp::kCommandTail));
    Interpreter interpreter(m, psp);
    // /C line: that line only; otherwise the prompt, with /P the permanent one.
    bool permanent = false;
    // Scans for switches up to the first /C, which takes the rest of the tail, later slashes
    // included. "/P /C DIR" therefore runs only DIR and never reaches the prompt.
    for (size_t i = tail.find('/'); i != std::string::npos && i + 1 < tail.size(); i = tail.find('/', i + 1)) {
      char c = char(std::toupper((unsigned char)tail[i + 1]));
      if (c == 'C') {
        interpreter.runLine(std::string_view(tail).substr(i + 2));
        return interpreter.lastExit();
      }
      if (c == 'P') permanent = true;
    }
    interpreter.interactive(permanent);
    return 0;
  }
};

}  // namespace

ProgramInfo commandInterpreterProgram() {
  ProgramInfo info;
  info.fileName = "COMMAND.COM";
  // Rounds up to whole 16-byte paragraphs: kEnd is 1488 bytes, giving 93. The block must cover the
  // whole scratch area of DosCalls.
  info.paragraphs = uint16_t((DosCalls::kEnd + 15) / 16);
  info.create = [] { return std::make_unique<CommandInterpreter>(); };
  return info;
}

}  // namespace pc
