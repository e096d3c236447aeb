// The runner's command line on any words (the input's NUL bytes separate them).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "platform/bios/bios.h"
#include "platform/host/runner_options.h"
#include "platform/midi/live_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  // The bound is <= so that what follows the last NUL is a word even when it is empty: "a" and a
  // NUL give "a" and "", and an empty input gives one empty word.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\0', at);
    if (end == std::string_view::npos) end = text.size();
    args.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::string statusFile = pc::findStatusFile(args);
  auto parsed = pc::parseRunnerOptions(args);
  if (!parsed) return 0;
  const pc::RunnerOptions& o = *parsed;
  fuzz::check(statusFile == o.statusFile, "the status file is found as the options are read");
  // With three keys --shot-at may be 4 at most; o.keys is tested before it is dereferenced.
  fuzz::check(!o.shotAtKey || (o.keys && !o.shotFile.empty() && o.shotAtKey <= o.keys->size() + 1),
              "--shot-at names a key of --keys, or the wait after the last");
  fuzz::check(o.commandTail.size() <= 126, "the command tail fits the PSP");
  // Without the cast, bytes from 80h up would be negative where char is signed and fail the check.
  for (char c : o.commandTail) fuzz::check(uint8_t(c) >= 0x20, "the command tail holds no control character");
  // "/C " takes 3 of the 126 characters a command tail holds, which leaves 123.
  for (const std::string& line : o.then) fuzz::check(line.size() <= 123, "a --then line fits COMMAND.COM's /C");
  fuzz::check(pc::validScreenSize(o.columns, o.rows, o.mono), "the screen is one the BIOS has");
  for (const auto& [letter, dir] : o.drives) fuzz::check(letter >= 'A' && letter <= 'Y', "a drive letter A to Y");
  for (const std::string& e : o.environment) fuzz::check(e.find('=') != std::string::npos && e[0] != '=', "NAME=VALUE");
  if (o.midi.audio && !o.midi.audio->empty()) {
    const auto& drivers = pc::liveAudioDrivers();
    fuzz::check(std::find(drivers.begin(), drivers.end(), *o.midi.audio) != drivers.end(), "--audio names a driver");
  }
  fuzz::check(o.startDirectory.size() >= 3 && o.startDirectory[1] == ':', "the start directory is a DOS path");
  // The word starts at index 9 of the warning and runs to the next space, or to the warning's end
  // when no space follows.
  for (const std::string& w : o.warnings)
    fuzz::check(o.commandTail.find(w.substr(9, w.find(' ', 9) - 9)) != std::string::npos,
                "a warning names a word of the DOS command line");
  return 0;
}
