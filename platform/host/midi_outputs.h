// The host's MIDI outputs of one run, as --midi-out, --midi-raw, --midi-log and --midi-wav
// choose them: the raw bytes and the log are written as the run goes, the Standard MIDI File
// and the audio when it is over. Each is an OutputFile: made before the run, in place only
// once written whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/midi/midi_log.h"
#include "platform/midi/midi_recording.h"

namespace pc {

struct MidiOutputOptions {
  std::string smf, raw, log, wav;
  std::string soundFont;  // empty: the default General MIDI font
};

// What is wrong with the options before anything is made: a MIDI file not named .mid (.midi,
// .smf) or a WAV file not named .wav, unless the name is a device or a pipe; a sound font that
// is not there or is no SoundFont 2 file, whether given or the default one that audio needs;
// "" when they are good.
std::string checkMidiOutputOptions(const MidiOutputOptions& options);

class MidiOutputs {
 public:
  explicit MidiOutputs(const MidiOutputOptions& options);
  ~MidiOutputs();
  MidiOutputs(const MidiOutputs&) = delete;
  MidiOutputs& operator=(const MidiOutputs&) = delete;

  // Why a file could not be made; empty when all is well.
  const std::string& error() const { return error_; }
  MidiSink& sink() { return fanOut_; }
  // Writes the files made after the run and puts every file in place; one message per file
  // that failed.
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
};

}  // namespace pc
