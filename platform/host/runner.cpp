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
#include "platform/host/output_file.h"
#include "platform/host/pc_hardware.h"
#include "platform/host/runner_options.h"
#include "platform/host/screen_picture.h"
#include "platform/host/screen_text.h"
#include "platform/host/stop_signals.h"
#include "platform/host/terminal_device.h"
#include "platform/host/terminal_session.h"
#include "platform/midi/host_midi_ports.h"

namespace pc {

namespace {

void writeStdout(std::string_view s) {
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), stdout);
}

// The name that starts the runner's messages: the last part of argv[0], or, when that is absent or
// empty, selfName up to its first dot in lower case, so KAVELO.EXE gives "kavelo".
std::string executableName(int argc, char** argv, std::string_view selfName) {
  if (argc > 0 && argv[0] && *argv[0]) return std::filesystem::path(argv[0]).filename().string();
  std::string name(selfName.substr(0, selfName.find('.')));
  for (char& c : name) c = char(std::tolower((unsigned char)c));
  return name;
}

// How a run ended: the exit status, the word for --status-file and the note for standard
// error (none for a program's own exit code).
struct RunResult {
  int status = 0;
  std::string note;
  std::string word = "exit";
};

RunResult cannotStart(const std::string& path, uint16_t error) {
  return {kStatusCannotStart, "cannot start " + path + " (DOS error " + std::to_string(error) + ")", "cannot-start"};
}

// Standard output of a run that is not on the terminal: DOS console output in UTF-8, its CR LF
// line ends made LF when standard output is no terminal (or all as DOS wrote it with
// --raw-console), and text of the runner's own, in the order written.
class StandardOutput {
 public:
  // With raw_ set lf_ is false, so line ends are converted only for UTF-8 text that goes to a pipe
  // or file.
  explicit StandardOutput(bool raw) : raw_(raw), lf_(!raw && !isatty(STDOUT_FILENO)) {}
  void console(std::string_view s) {
    if (raw_) return writeStdout(s);
    std::string text = consoleTextToUtf8(s);
    writeStdout(lf_ ? lineEnds_.take(text) : text);
  }
  void text(std::string_view s) {
    // The line-end converter may hold a CR until it sees the next character. It has to go out
    // first, or it would land after text that was written later.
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
    // last_ starts empty, so the first call records the page it finds. runHost makes that call
    // before any program runs, and later calls then print only if cells, characters or attributes,
    // differ from the call before.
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
    if (!shell) return cannotStart("Z:\\COMMAND.COM", shell.error());
  }
  std::string path = o.asPath.empty() ? "Z:\\" + std::string(selfName) : o.asPath;
  auto code = dos.run(path, o.commandTail, registry.find(selfName));
  afterEach();
  if (!code) return cannotStart(path, code.error());
  r.status = *code;
  for (const std::string& line : o.then) {
    auto shell = dos.run("Z:\\COMMAND.COM", "/C " + line);
    afterEach();
    if (!shell) return cannotStart("Z:\\COMMAND.COM", shell.error());
    r.status = *shell;
  }
  return r;
}

RunResult stoppedBy(int sig) { return {kStatusSignal + sig, std::string("stopped by ") + signalName(sig), "signal"}; }

// The outcome on standard error and in the status file; the exit status.
int report(const std::string& exe, const RunResult& r, const std::string& statusFile) {
  std::fflush(stdout);
  if (!r.note.empty()) std::fprintf(stderr, "%s: %s (exit status %d)\n", exe.c_str(), r.note.c_str(), r.status);
  if (statusFile.empty()) return r.status;
  std::string why;
  if (auto file = OutputFile::create(statusFile))
    why = (*file)->writeWhole(r.word + " " + std::to_string(r.status) + "\n");
  else
    why = file.error();
  if (why.empty()) return r.status;
  std::fprintf(stderr, "%s: cannot write %s: %s (exit status %d)\n", exe.c_str(), statusFile.c_str(), why.c_str(),
               kStatusOutputFailed);
  return kStatusOutputFailed;
}

RunResult usage(const std::string& exe, const std::string& why) {
  return {kStatusUsage, why + " (see " + exe + " --help)", "usage"};
}

// The output files named on the command line, made before the run so that a name that cannot
// be used is a bad command line.
struct ScreenOutputs {
  std::unique_ptr<OutputFile> dump, attrs, shot;
};

}  // namespace

int runHost(int argc, char** argv, const ProgramRegistry& registry, std::string_view selfName, const HostSetup& setup) {
  StopSignals stop;
  std::string exe = executableName(argc, argv, selfName);
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::string statusFile = findStatusFile(args, setup.options);
  auto parsed = parseRunnerOptions(args, setup.options);
  if (parsed && !parsed->help && setup.prepare) {
    if (std::string why = setup.prepare(*parsed); !why.empty()) parsed = failure(why);
  }
  if (int sig = stop.pending()) return report(exe, stoppedBy(sig), statusFile);  // during a --cdrom copy, say
  if (!parsed) return report(exe, usage(exe, parsed.error()), statusFile);
  RunnerOptions& o = *parsed;
  for (const std::string& w : o.warnings) std::fprintf(stderr, "%s: %s\n", exe.c_str(), w.c_str());
  if (o.help) {
    writeStdout(runnerHelp(exe, selfName, setup.options));
    return report(exe, {}, statusFile);
  }
  if (o.midi.port == "list") {
    HostMidiPorts ports = listHostMidiPorts(exe);
    writeStdout(describeHostMidiPorts(ports));
    if (ports.ports.empty() && !ports.alsaMissing.empty() && !ports.jackMissing.empty())
      return report(exe, usage(exe, "--midi-port list: no MIDI system to list the ports of"), statusFile);
    return report(exe, {}, statusFile);
  }
  if (o.commandTail.empty()) o.commandTail = setup.defaultTail;
  if (!o.drives.count('C')) {
    std::error_code ec;
    o.drives['C'] = std::filesystem::current_path(ec);
  }

  // Every output file is made now: one that cannot be is a bad command line. The status file
  // made here is the one written at the end.
  std::unique_ptr<OutputFile> status;
  auto finish = [&](const RunResult& r) {
    status.reset();
    return report(exe, r, statusFile);
  };
  ScreenOutputs screens;
  for (auto [name, file] : {std::pair{&o.statusFile, &status}, std::pair{&o.dumpFile, &screens.dump},
                            std::pair{&o.dumpAttrsFile, &screens.attrs}, std::pair{&o.shotFile, &screens.shot}}) {
    if (name->empty()) continue;
    auto made = OutputFile::create(*name);
    if (!made) {
      RunResult bad = usage(exe, "cannot create " + *name + ": " + made.error());
      return file == &status ? report(exe, bad, "") : finish(bad);
    }
    *file = std::move(*made);
  }
  if (std::string why = checkMidiOutputOptions(o.midi); !why.empty()) return finish(usage(exe, why));
  o.midi.clientName = exe;
  MidiOutputs midi(o.midi, stop.flag());
  if (!midi.error().empty()) return finish(usage(exe, midi.error()));
  for (const std::string& note : midi.notes()) std::fprintf(stderr, "%s: %s\n", exe.c_str(), note.c_str());
  std::unique_ptr<FILE, int (*)(FILE*)> traceFile(nullptr, std::fclose);
  if (!o.traceFile.empty() && o.traceFile != "-") {
    traceFile.reset(std::fopen(o.traceFile.c_str(), "w"));
    if (!traceFile) return finish(usage(exe, "cannot create " + o.traceFile + ": " + std::strerror(errno)));
  }
  if (int sig = stop.pending()) return finish(stoppedBy(sig));

  std::unique_ptr<TerminalDevice> tty;
  if (!o.keys && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto opened = TerminalDevice::open()) tty = std::move(*opened);
  }
  bool interactive = tty != nullptr;
  if (tty) tty->wakeOn(stop.wakeFd());

  RunResult result;
  std::optional<TextScreen> finalScreen, shotScreen;
  StandardOutput out(o.rawConsole);
  std::string notes;  // DOS's notes, kept while the terminal shows the DOS screen
  try {
    Machine m(interactive ? ClockMode::RealTime : ClockMode::Stepped);
    m.stopOn(stop.flag());
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<KeySource> keys;
    if (interactive) {
      session = std::make_unique<TerminalSession>(m, *tty);
    } else if (o.keys) {
      std::function<void(size_t)> waiting;
      if (o.shotAtKey)
        waiting = [&m, &shotScreen, key = o.shotAtKey](size_t typed) {
          if (typed + 1 == key && !shotScreen) shotScreen = readTextScreen(m.mem());
        };
      keys = std::make_unique<ScriptedKeys>(*o.keys, std::move(waiting));
    } else {
      keys = std::make_unique<StreamKeys>(STDIN_FILENO, stop.wakeFd());
    }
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
      if (tty) tty->restore();
      return finish(usage(exe, std::string("--env: ") + e.what()));
    }
    Dos& dos = *kernel;
    if (auto start = dos.files().resolve(o.startDirectory); !start || !start->exists || !start->isDirectory) {
      if (tty) tty->restore();
      return finish(usage(exe, "--cd " + o.startDirectory + ": no such directory on a mapped drive"));
    }
    PcHardware hardware(m, midi.sink(), o.hardware);
    ScreenPrinter printScreen(m.mem(), out);
    if (!interactive) printScreen();  // the blank screen of the start: nothing is printed
    std::function<void()> afterEach = [&] {
      if (!interactive) printScreen();
    };
    try {
      result = runPrograms(dos, o, registry, selfName, afterEach);
    } catch (const RunStopped& e) {
      result = stoppedBy(e.signal());
    } catch (const RunEnded& e) {
      result = {kStatusInputEnded, std::string("the run ended: ") + e.what(), "input-ended"};
    } catch (const MachineHung& e) {
      result = {kStatusHung, std::string("the run ended: ") + e.what(), "watchdog"};
    } catch (const MachineFault& e) {
      result = {kStatusMachineFault, std::string("machine fault: ") + e.what(), "machine-fault"};
    }
    m.stopOn(nullptr);  // what tears the PC down runs undisturbed; a later signal is reported below
    if (session) session->finish();
    afterEach();  // a run that ended inside a program
    finalScreen = readTextScreen(m.mem());
  } catch (const RunStopped& e) {
    result = stoppedBy(e.signal());
  } catch (const MachineFault& e) {
    result = {kStatusMachineFault, std::string("machine fault: ") + e.what(), "machine-fault"};
  } catch (const std::exception& e) {
    result = {kStatusMachineFault, std::string("internal error: ") + e.what(), "machine-fault"};
  }
  // The PC drew on the terminal's alternate screen, which goes with it. When the program ended
  // by itself on a screen that ends as a console's does (what VOLKIT printed after KAVELO's
  // OK, a DOS session's last commands), that text follows on the shell's screen, as a
  // command's output does; so does the screen of a terminal too small to have shown it.
  bool terminalTooSmall =
      tty && finalScreen && (tty->size().columns < finalScreen->columns || tty->size().rows < finalScreen->rows);
  bool leaveText = tty && finalScreen && ((result.word == "exit" && endsAsConsole(*finalScreen)) || terminalTooSmall);
  if (tty) tty->restore();
  tty.reset();
  std::fputs(notes.c_str(), stderr);

  bool outputFailed = false;
  auto output = [&](std::unique_ptr<OutputFile>& file, const TextScreen* screen,
                    const std::function<std::optional<std::string>(const TextScreen&, std::string&)>& make) {
    if (!file) return;
    std::string why;
    std::optional<std::string> data = screen ? make(*screen, why) : std::nullopt;
    if (!screen) why = "the run left no screen";
    if (data) why = file->writeWhole(*data);
    if (data && why.empty()) return;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", exe.c_str(), file->path().c_str(), why.c_str());
    outputFailed = true;
  };
  out.text("");  // a CR the console held back
  if (leaveText) writeStdout(screenTextUsed(*finalScreen));
  if (traceFile && (std::fflush(traceFile.get()) != 0 || std::ferror(traceFile.get()))) {
    std::fprintf(stderr, "%s: cannot write %s\n", exe.c_str(), o.traceFile.c_str());
    outputFailed = true;
  }
  size_t notesBefore = midi.notes().size();
  for (const std::string& e : midi.finish()) {
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), e.c_str());
    outputFailed = true;
  }
  for (size_t i = notesBefore; i < midi.notes().size(); ++i)
    std::fprintf(stderr, "%s: %s\n", exe.c_str(), midi.notes()[i].c_str());
  std::fflush(stdout);
  const TextScreen* last = finalScreen ? &*finalScreen : nullptr;
  output(screens.dump, last, [](const TextScreen& s, std::string&) { return screenText(s); });
  output(screens.attrs, last, [](const TextScreen& s, std::string&) { return screenAttributes(s); });
  output(screens.shot, shotScreen ? &*shotScreen : last,
         [&](const TextScreen& s, std::string& why) -> std::optional<std::string> {
           std::string ext = std::filesystem::path(o.shotFile).extension().string();
           for (char& c : ext) c = char(std::tolower((unsigned char)c));
           if (ext == ".svg") return screenSvg(s);
           return screenPng(s, why);
         });
  if (int sig = stop.pending(); sig && result.word != "signal") result = stoppedBy(sig);
  if (outputFailed && result.word != "signal")
    result = {kStatusOutputFailed, "an output file was not written", "output-failed"};
  return finish(result);
}

}  // namespace pc
