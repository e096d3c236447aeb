// The host runner's command line: host options first, then the DOS command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/midi_outputs.h"
#include "platform/host/pc_hardware.h"
#include "platform/hw/keyboard.h"
#include "platform/machine/outcome.h"

namespace pc {

struct RunnerOptions {
  std::map<char, std::filesystem::path> drives;  // C: is the current directory unless given
  std::set<char> readOnlyDrives;                 // of them, those DOS must not change
  std::string startDirectory = "C:\\";
  std::vector<std::string> environment = {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\"};
  std::string asPath;  // empty: Z:\ and the executable's own name
  uint16_t dosVersion = 0x1606;
  int columns = 80, rows = 25;
  bool mono = false;
  std::vector<std::string> before;  // command lines run before the program (--before)
  std::vector<std::string> then;
  std::optional<std::vector<KeyStroke>> keys;
  std::string dumpFile, dumpAttrsFile;
  HardwareConfig hardware;
  MidiOutputOptions midi;
  Nanos watchdog = Machine::kDefaultWatchdog;
  CpuSpeed cpuSpeed;     // --cpu-speed: how fast real code runs
  std::string shotFile;  // .svg or .png
  // --shot-at: the picture is taken when the program waits for this key of --keys (1: the
  // first), before it is typed; 0: the final screen.
  size_t shotAtKey = 0;
  std::string statusFile;   // --status-file: where the run's outcome is written
  std::string traceFile;    // --trace: where each DOS call is logged, "-" for standard error
  bool rawConsole = false;  // console output to a pipe or file as DOS wrote it (CP437, CR LF)
  bool help = false;
  std::string commandTail;
  // For standard error: words of the DOS command line that are host options, written after it
  // by mistake (they reach the program as text).
  std::vector<std::string> warnings;
};

// A host option of one executable's own (ordane-pc's --cdrom), beside the runner's.
struct HostOption {
  std::string name;       // "--cdrom"
  std::string valueName;  // "FILE.ISO", shown in the help
  std::string help;       // its lines in the help, "\n" between them
  // Takes the option's value; what is wrong with it, or "" when it is good.
  std::function<std::string(std::string_view value, RunnerOptions& options)> apply;
};

// What an executable adds to the runner.
struct HostSetup {
  std::string defaultTail;          // the DOS command line when none is given
  std::vector<HostOption> options;  // its own host options
  // Called once all options are read, before the PC is built: the last say on the options;
  // what is wrong, or "".
  std::function<std::string(RunnerOptions&)> prepare;
};

// `args` without the program name; what is wrong with them when they are not valid.
Result<RunnerOptions, std::string> parseRunnerOptions(const std::vector<std::string_view>& args,
                                                      const std::vector<HostOption>& own = {});
// The --status-file among the host options of `args`, valid or not, so that even a command
// line that cannot be parsed gets its outcome written; "" when there is none.
std::string findStatusFile(const std::vector<std::string_view>& args, const std::vector<HostOption>& own = {});

// "6.22" -> 1606h (major in the low byte), "FFFF" -> FFFFh.
std::optional<uint16_t> parseDosVersion(std::string_view text);

// The values of the hardware options (see runnerHelp); nothing (or false, with `out` left
// alone) when the text is not valid.
std::optional<MemoryManagerConfig> parseMemoryManager(std::string_view text);
bool parseSoundBlaster(std::string_view text, std::optional<SoundBlasterConfig>& out);  // "none": empty
bool parseMpuPort(std::string_view text, std::optional<uint16_t>& out);
std::optional<std::array<bool, 4>> parseComPorts(std::string_view text);

std::string runnerHelp(std::string_view executable, std::string_view selfName, const std::vector<HostOption>& own = {});

}  // namespace pc
