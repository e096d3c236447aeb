/*
 * Runs the MPUPLAY command from its command tail to its exit code. The file is read whole through
 * the DOS runtime and parsed, then converted to a list of timed bytes for UART mode or to a song
 * of MPU events for intelligent mode. A Player plays the result; the report and error text it
 * leaves decide what is printed. The program object owns the Player so that both the end of main
 * and exitProc can destroy it.
 */
#include "platform/programs/mpuplay.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/smf_reader.h"
#include "platform/programs/command_words.h"
#include "platform/programs/dosrt/dosrt.h"
#include "platform/programs/mpuplay_player.h"

namespace pc {

namespace {

using namespace mpuplay;

constexpr const char* kUsage =
    "Usage: MPUPLAY [/UART] [/P:port] [/I:irq] file.mid\r\n"
    "  /UART    UART mode: MPUPLAY times the music itself (default: intelligent mode)\r\n"
    "  /P:port  the MPU-401's port, hexadecimal (default 330)\r\n"
    "  /I:irq   the MPU-401's interrupt line, 2 to 15, for intelligent mode\r\n"
    "Esc stops the music.\r\n";

constexpr size_t kMaxFileSize = 1 << 20;
constexpr uint16_t kProgramParagraphs = 0x80;

struct Arguments {
  bool uart = false;
  uint16_t port = 0x330;
  // 0 means none was given: the Player then hooks no interrupt and polls.
  int irq = 0;
  std::string file;
};

// Switches and file name may come in any order, and a repeated switch replaces the earlier one. A
// second file name, an unknown switch or no file gives nullopt, and main prints the usage text.
std::optional<Arguments> parseArguments(const std::string& tail) {
  Arguments a;
  for (const std::string& w : commandWords(tail)) {
    std::string word = upperAscii(w);
    if (word == "/UART") {
      a.uart = true;
    } else if (word.rfind("/P:", 0) == 0) {
      std::string hex = word.substr(3);
      // At most three hexadecimal digits reach stoul, so it cannot throw and the value fits 16
      // bits: "330" gives 330h, while "FF" fails the lower limit below.
      if (hex.empty() || hex.size() > 3 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return std::nullopt;
      a.port = uint16_t(std::stoul(hex, nullptr, 16));
      if (a.port < 0x100) return std::nullopt;
    } else if (word.rfind("/I:", 0) == 0) {
      std::string dec = word.substr(3);
      if (dec.empty() || dec.size() > 2 || dec.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      a.irq = std::stoi(dec);
      if (a.irq < 2 || a.irq > 15) return std::nullopt;
    } else if (word[0] == '/' || !a.file.empty()) {
      return std::nullopt;
    } else {
      a.file = word;
    }
  }
  if (a.file.empty()) return std::nullopt;
  return a;
}

std::string describe(const StandardMidiFile& f) {
  std::string s = "format " + std::to_string(f.format) + ", " + std::to_string(f.tracks.size()) +
                  (f.tracks.size() == 1 ? " track, " : " tracks, ");
  // ticksPerQuarter is 0 when the file counts time in frames.
  if (f.ticksPerQuarter) return s + std::to_string(f.ticksPerQuarter) + " ticks per quarter note";
  return s + std::to_string(f.framesPerSecond) + " frames of " + std::to_string(f.ticksPerFrame) + " ticks a second";
}

class MpuplayProgram : public Program {
 public:
  int main(Machine& m, Regs& entry) override {
    uint16_t psp = entry.ds;
    dosrt::Runtime dos(m, psp);
    auto args = parseArguments(dos.commandTail());
    if (!args) {
      dos.print(kUsage);
      return kExitUsage;
    }
    auto content = dos.readFile(args->file, kMaxFileSize);
    if (!content) {
      // readFile uses this code for a file over the limit.
      bool large = content.error() == doserr::kNoMemory;
      dos.print("MPUPLAY: cannot read " + args->file + (large ? " (larger than 1 MiB)" : "") + "\r\n");
      return kExitNoFile;
    }
    SmfParse parsed = parseStandardMidiFile(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content->data()), content->size()));
    if (!parsed.file) {
      dos.print("MPUPLAY: " + args->file + " is not a Standard MIDI File: " + parsed.error + "\r\n");
      return kExitNotMidi;
    }
    // The player puts the vectors and the timer back however the program ends.
    player_ = std::make_unique<Player>(m, psp, args->port, args->irq);
    // The earlier exitProc is kept and runs after the player is gone. If main has already
    // destroyed the player, the reset here does nothing.
    exitProc = [this, chained = std::move(exitProc)] {
      player_.reset();
      if (chained) chained();
    };
    std::string report;
    int code;
    if (args->uart) {
      auto timeline = uartTimeline(*parsed.file);
      code = play(
          dos, *args, *parsed.file, [&] { return player_->playUart(timeline, report); }, report);
    } else {
      MpuSong song = mpuSong(*parsed.file);
      // `report` goes by reference because playIt fills it during the call, before play() looks at
      // it.
      code = play(
          dos, *args, *parsed.file, [&] { return player_->playIntelligent(song, report); }, report);
    }
    // A stop by Esc also counts as played, so "Stopped." follows the "Played" line.
    if (code != kExitPlayed)
      dos.print("MPUPLAY: " + player_->error() + "\r\n");
    else if (player_->stoppedByKey())
      dos.print("Stopped.\r\n");
    player_.reset();
    return code;
  }

 private:
  template <class Play>
  int play(dosrt::Runtime& dos, const Arguments& a, const StandardMidiFile& f, Play&& playIt, std::string& report) {
    int code = playIt();
    if (!report.empty() && code == kExitPlayed)
      dos.print("Played " + a.file + ": " + describe(f) + "; " + report + ".\r\n");
    return code;
  }

  std::unique_ptr<Player> player_;
};

}  // namespace

ProgramInfo mpuplayProgram(std::string fileName) {
  ProgramInfo info;
  info.fileName = std::move(fileName);
  // 80h paragraphs are 2048 bytes, PSP included. The Player puts its interrupt entries at fixed
  // offsets in this segment, so they must stay below that size.
  info.paragraphs = kProgramParagraphs;
  info.create = [] { return std::make_unique<MpuplayProgram>(); };
  return info;
}

}  // namespace pc
