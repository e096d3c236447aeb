#include "platform/host/runner.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/host/cp437.h"
#include "platform/host/key_sources.h"
#include "platform/host/line_ends.h"
#include "platform/host/midi_outputs.h"
#include "platform/host/pc_hardware.h"
#include "platform/host/runner_options.h"
#include "platform/host/screen_picture.h"
#include "platform/host/screen_text.h"
#include "platform/host/terminal_device.h"
#include "platform/host/terminal_session.h"

namespace pc {

namespace {

void writeStdout(std::string_view s) {
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), stdout);
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return bool(f.flush());
}

std::string executableName(int argc, char** argv, std::string_view selfName) {
  if (argc > 0 && argv[0] && *argv[0]) return std::filesystem::path(argv[0]).filename().string();
  std::string name(selfName.substr(0, selfName.find('.')));
  for (char& c : name) c = char(std::tolower((unsigned char)c));
  return name;
}

struct RunResult {
  int status = 0;
  std::string note;  // for standard error
};

// Standard output of a run that is not on the terminal: DOS console output in UTF-8, its CR LF
// line ends made LF when standard output is no terminal (or all as DOS wrote it with
// --raw-console), and text of the runner's own, in the order written.
class StandardOutput {
 public:
  explicit StandardOutput(bool raw) : raw_(raw), lf_(!raw && !isatty(STDOUT_FILENO)) {}
  void console(std::string_view s) {
    if (raw_) return writeStdout(s);
    std::string text = consoleTextToUtf8(s);
    writeStdout(lf_ ? lineEnds_.take(text) : text);
  }
  void text(std::string_view s) {
    writeStdout(lineEnds_.flush());
    writeStdout(s);
  }

 private:
  bool raw_, lf_;
  LfLineEnds lineEnds_;
};

// Not interactive: what programs drew straight into video memory goes to standard output after
// each program, when the screen changed, so that it stands in order with console output.
class ScreenPrinter {
 public:
  ScreenPrinter(const Memory& mem, StandardOutput& out) : mem_(mem), out_(out) {}
  void operator()() {
    TextScreen now = readTextScreen(mem_);
    if (now.cells == last_) return;
    last_ = now.cells;
    out_.text(screenTextUsed(now));
  }

 private:
  const Memory& mem_;
  StandardOutput& out_;
  std::vector<uint16_t> last_;
};

RunResult runPrograms(Dos& dos, const RunnerOptions& o, const ProgramRegistry& registry, std::string_view selfName,
                      const std::function<void()>& afterEach) {
  RunResult r;
  for (const std::string& line : o.before) {
    auto shell = dos.run("Z:\\COMMAND.COM", "/C " + line);
    afterEach();
    if (!shell)
      return {kStatusCannotStart, "cannot start Z:\\COMMAND.COM (DOS error " + std::to_string(shell.error()) + ")"};
  }
  std::string path = o.asPath.empty() ? "Z:\\" + std::string(selfName) : o.asPath;
  auto code = dos.run(path, o.commandTail, registry.find(selfName));
  afterEach();
  if (!code) return {kStatusCannotStart, "cannot start " + path + " (DOS error " + std::to_string(code.error()) + ")"};
  r.status = *code;
  for (const std::string& line : o.then) {
    auto shell = dos.run("Z:\\COMMAND.COM", "/C " + line);
    afterEach();
    if (!shell)
      return {kStatusCannotStart, "cannot start Z:\\COMMAND.COM (DOS error " + std::to_string(shell.error()) + ")"};
    r.status = *shell;
  }
  return r;
}

}  // namespace

int runHost(int argc, char** argv, const ProgramRegistry& registry, std::string_view selfName, const HostSetup& setup) {
  std::string exe = executableName(argc, argv, selfName);
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto parsed = parseRunnerOptions(args, setup.options);
  if (parsed && !parsed->help && setup.prepare) {
    if (std::string why = setup.prepare(*parsed); !why.empty()) parsed = failure(why);
  }
  if (!parsed) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", exe.c_str(), parsed.error().c_str(), exe.c_str());
    return kStatusUsage;
  }
  RunnerOptions& o = *parsed;
  for (const std::string& w : o.warnings) std::fprintf(stderr, "%s: %s\n", exe.c_str(), w.c_str());
  if (o.help) {
    writeStdout(runnerHelp(exe, selfName, setup.options));
    return 0;
  }
  if (o.commandTail.empty()) o.commandTail = setup.defaultTail;
  if (!o.drives.count('C')) {
    std::error_code ec;
    o.drives['C'] = std::filesystem::current_path(ec);
  }

  MidiOutputs midi(o.midi);
  if (!midi.error().empty()) {
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), midi.error().c_str());
    return kStatusUsage;
  }

  std::unique_ptr<FILE, int (*)(FILE*)> traceFile(nullptr, std::fclose);
  if (!o.traceFile.empty() && o.traceFile != "-") {
    traceFile.reset(std::fopen(o.traceFile.c_str(), "w"));
    if (!traceFile) {
      std::fprintf(stderr, "%s: cannot create %s: %s\n", exe.c_str(), o.traceFile.c_str(), std::strerror(errno));
      return kStatusUsage;
    }
  }

  std::unique_ptr<TerminalDevice> tty;
  if (!o.keys && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto opened = TerminalDevice::open()) tty = std::move(*opened);
  }
  bool interactive = tty != nullptr;

  RunResult result;
  std::optional<TextScreen> finalScreen;
  StandardOutput out(o.rawConsole);
  std::string notes;  // DOS's notes, kept while the terminal shows the DOS screen
  try {
    Machine m(interactive ? ClockMode::RealTime : ClockMode::Stepped);
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<KeySource> keys;
    if (interactive)
      session = std::make_unique<TerminalSession>(m, *tty);
    else if (o.keys)
      keys = std::make_unique<ScriptedKeys>(*o.keys);
    else
      keys = std::make_unique<StreamKeys>(STDIN_FILENO);
    m.setWatchdog(o.watchdog);
    m.cpu().setSpeed(o.cpuSpeed);
    Bios bios(m, BiosConfig{o.columns, o.rows, o.mono, o.hardware.biosComPorts()});
    bios.keyboard().setSource(session ? static_cast<KeySource*>(session.get()) : keys.get());

    DosConfig config;
    config.version = o.dosVersion;
    config.drives = o.drives;
    config.readOnlyDrives = o.readOnlyDrives;
    config.startDirectory = o.startDirectory;
    config.environment = o.environment;
    config.programs = &registry;
    if (!interactive) config.consoleOut = [&out](std::string_view s) { out.console(s); };
    if (interactive) config.hostNotes = [&notes](std::string_view s) { notes += s; };
    if (!o.traceFile.empty()) {
      FILE* to = traceFile ? traceFile.get() : stderr;
      config.trace = [to](std::string_view line) { std::fwrite(line.data(), 1, line.size(), to); };
    }
    std::unique_ptr<Dos> kernel;
    try {
      kernel = std::make_unique<Dos>(m, std::move(config));
    } catch (const std::invalid_argument& e) {  // the environment is more than DOS can hold
      std::fprintf(stderr, "%s: --env: %s (see %s --help)\n", exe.c_str(), e.what(), exe.c_str());
      if (tty) tty->restore();
      return kStatusUsage;
    }
    Dos& dos = *kernel;
    if (auto start = dos.files().resolve(o.startDirectory); !start || !start->exists || !start->isDirectory) {
      std::fprintf(stderr, "%s: --cd %s: no such directory on a mapped drive\n", exe.c_str(), o.startDirectory.c_str());
      if (tty) tty->restore();
      return kStatusUsage;
    }
    PcHardware hardware(m, midi.sink(), o.hardware);
    ScreenPrinter printScreen(m.mem(), out);
    if (!interactive) printScreen();  // the blank screen of the start: nothing is printed
    std::function<void()> afterEach = [&] {
      if (!interactive) printScreen();
    };
    try {
      result = runPrograms(dos, o, registry, selfName, afterEach);
    } catch (const RunEnded& e) {
      result = {kStatusInputEnded, std::string("the run ended: ") + e.what()};
    } catch (const MachineHung& e) {
      result = {kStatusHung, std::string("the run ended: ") + e.what()};
    } catch (const MachineFault& e) {
      result = {kStatusMachineFault, std::string("machine fault: ") + e.what()};
    }
    if (session) session->finish();
    afterEach();  // a run that ended inside a program
    finalScreen = readTextScreen(m.mem());
  } catch (const MachineFault& e) {
    result = {kStatusMachineFault, std::string("machine fault: ") + e.what()};
  } catch (const std::exception& e) {
    result = {kStatusMachineFault, std::string("internal error: ") + e.what()};
  }
  // A terminal too small for the DOS screen showed only a notice: the screen's text follows it,
  // so that the program's output is not lost.
  bool terminalTooSmall =
      tty && finalScreen && (tty->size().columns < finalScreen->columns || tty->size().rows < finalScreen->rows);
  if (tty) tty->restore();
  tty.reset();
  std::fputs(notes.c_str(), stderr);

  bool outputFailed = false;
  auto output = [&](const std::string& file, const std::function<std::optional<std::string>(std::string&)>& make) {
    if (file.empty()) return;
    std::string why;
    std::optional<std::string> data = finalScreen ? make(why) : std::nullopt;
    if (!finalScreen) why = "the run left no screen";
    errno = 0;
    if (data && !writeFile(file, *data)) why = errno ? std::strerror(errno) : "write error";
    if (data && why.empty()) return;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", exe.c_str(), file.c_str(), why.c_str());
    outputFailed = true;
  };
  out.text("");  // a CR the console held back
  if (finalScreen && terminalTooSmall) writeStdout("\x1b[2J\x1b[H" + screenTextUsed(*finalScreen));  // over the notice
  if (traceFile && (std::fflush(traceFile.get()) != 0 || std::ferror(traceFile.get()))) {
    std::fprintf(stderr, "%s: cannot write %s\n", exe.c_str(), o.traceFile.c_str());
    outputFailed = true;
  }
  for (const std::string& e : midi.finish()) {
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), e.c_str());
    outputFailed = true;
  }
  std::fflush(stdout);
  output(o.dumpFile, [&](std::string&) { return screenText(*finalScreen); });
  output(o.dumpAttrsFile, [&](std::string&) { return screenAttributes(*finalScreen); });
  output(o.shotFile, [&](std::string& why) -> std::optional<std::string> {
    std::string ext = std::filesystem::path(o.shotFile).extension().string();
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    if (ext == ".svg") return screenSvg(*finalScreen);
    return screenPng(*finalScreen, why);
  });
  if (result.note.starts_with("machine fault") || result.note.starts_with("internal error"))
    std::fprintf(stderr, "%s\n", result.note.c_str());
  else if (!result.note.empty())
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), result.note.c_str());
  return outputFailed ? kStatusOutputFailed : result.status;
}

}  // namespace pc
