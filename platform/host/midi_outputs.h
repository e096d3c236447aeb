// The host's MIDI outputs of one run, as --midi-out, --midi-raw, --midi-log, --midi-wav,
// --midi-port and --audio choose them: the raw bytes and the log are written as the run goes,
// the Standard MIDI File and the audio when it is over. Each file is an OutputFile: made
// before the run, in place only once written whole. The live outputs are opened before the
// run too, and play as it goes.
#pragma once

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/midi/live_output.h"
#include "platform/midi/midi_log.h"
#include "platform/midi/midi_recording.h"

namespace pc {

struct MidiOutputOptions {
  std::string smf, raw, log, wav;
  std::string soundFont;  // empty: the default General MIDI font
  // Live: --midi-port's NAME (or "virtual"), --audio's driver ("" for the first that works).
  std::string port;
  std::optional<std::string> audio;
  std::string clientName = "ordane";  // the PC's name among the host's MIDI and audio clients
};

// What is wrong with the options before anything is made: a MIDI file not named .mid (.midi,
// .smf) or a WAV file not named .wav, unless the name is a device or a pipe; a sound font that
// is not there or is no SoundFont 2 file, whether given or the default one that audio needs;
// "" when they are good.
std::string checkMidiOutputOptions(const MidiOutputOptions& options);

class MidiOutputs {
 public:
  // `stop`: where a host signal is noted, so that a PC held back for a live output stops.
  MidiOutputs(const MidiOutputOptions& options, const volatile sig_atomic_t* stop = nullptr);
  ~MidiOutputs();
  MidiOutputs(const MidiOutputs&) = delete;
  MidiOutputs& operator=(const MidiOutputs&) = delete;

  // Why a file or a live output could not be made; empty when all is well.
  const std::string& error() const { return error_; }
  MidiSink& sink() { return fanOut_; }
  // Notes for the user: where a virtual port is, before the run; what a live output dropped,
  // after finish().
  const std::vector<std::string>& notes() const { return notes_; }
  // Lets the live outputs play to the end, writes the files made after the run and puts every
  // file in place; one message per file that failed.
  std::vector<std::string> finish();

 private:
  std::unique_ptr<OutputFile> make(const std::string& path, bool streaming);

  MidiOutputOptions options_;
  std::string error_;
  MidiFanOut fanOut_;
  std::unique_ptr<OutputFile> smfFile_, rawFile_, logFile_, wavFile_;
  std::unique_ptr<MidiRawFile> raw_;
  std::unique_ptr<MidiLog> log_;
  std::unique_ptr<MidiRecording> recording_;
  std::unique_ptr<LiveClock> liveClock_;
  std::vector<std::unique_ptr<LiveMidiOutput>> live_;
  std::vector<std::string> notes_;
};

}  // namespace pc
