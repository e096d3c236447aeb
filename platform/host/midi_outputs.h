// The host's MIDI outputs of one run, as --midi-out, --midi-raw, --midi-log and --midi-wav
// choose them: the raw bytes and the log are written as the run goes, the Standard MIDI File
// and the audio when it is over.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/midi_log.h"
#include "platform/midi/midi_recording.h"

namespace pc {

struct MidiOutputOptions {
  std::string smf, raw, log, wav;
  std::string soundFont;  // empty: the default General MIDI font
};

class MidiOutputs {
 public:
  explicit MidiOutputs(const MidiOutputOptions& options);
  ~MidiOutputs();
  MidiOutputs(const MidiOutputs&) = delete;
  MidiOutputs& operator=(const MidiOutputs&) = delete;

  // Why a file could not be created; empty when all is well.
  const std::string& error() const { return error_; }
  MidiSink& sink() { return fanOut_; }
  // Writes the files made after the run; one message per file that failed.
  std::vector<std::string> finish();

 private:
  MidiOutputOptions options_;
  std::string error_;
  MidiFanOut fanOut_;
  std::FILE* rawFile_ = nullptr;
  std::FILE* logFile_ = nullptr;
  std::unique_ptr<MidiRawFile> raw_;
  std::unique_ptr<MidiLog> log_;
  std::unique_ptr<MidiRecording> recording_;
};

}  // namespace pc
