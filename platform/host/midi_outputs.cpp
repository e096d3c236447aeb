/*
 * Opens the chosen output files and joins their writers, and a recording when one is needed,
 * behind a single fan-out sink. The run sends its MIDI there, and finish() then flushes the live
 * files and makes the others from the recording.
 */
#include "platform/host/midi_outputs.h"

#include <cerrno>
#include <cstring>

#include "platform/midi/smf_writer.h"
#include "platform/midi/wav_render.h"

namespace pc {

namespace {
std::FILE* create(const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Only the first failure is kept; a file that cannot be created is left out of the fan-out.
  if (!f && error.empty()) error = "cannot create " + path + ": " + std::strerror(errno);
  return f;
}
}  // namespace

MidiOutputs::MidiOutputs(const MidiOutputOptions& options) : options_(options) {
  if (!options_.raw.empty() && (rawFile_ = create(options_.raw, error_))) {
    raw_ = std::make_unique<MidiRawFile>(rawFile_);
    fanOut_.add(raw_.get());
  }
  if (!options_.log.empty() && (logFile_ = create(options_.log, error_))) {
    log_ = std::make_unique<MidiLog>(logFile_);
    fanOut_.add(log_.get());
  }
  // The MIDI file and the audio share one recording, so finish() may dereference it whenever
  // either path is set.
  if (!options_.smf.empty() || !options_.wav.empty()) {
    recording_ = std::make_unique<MidiRecording>();
    fanOut_.add(recording_.get());
  }
}

// The writers are destroyed after this body, when their files are already closed, so their
// destructors must not write.
MidiOutputs::~MidiOutputs() {
  if (rawFile_) std::fclose(rawFile_);
  if (logFile_) std::fclose(logFile_);
}

std::vector<std::string> MidiOutputs::finish() {
  std::vector<std::string> errors;
  for (auto [file, path] : {std::pair{rawFile_, &options_.raw}, std::pair{logFile_, &options_.log}})
    if (file && std::fflush(file) != 0) errors.push_back("cannot write " + *path + ": " + std::strerror(errno));
  std::string error;
  if (!options_.smf.empty() && !writeStandardMidiFile(options_.smf, *recording_, error)) errors.push_back(error);
  std::string font = options_.soundFont.empty() ? defaultSoundFont() : options_.soundFont;
  if (!options_.wav.empty() && !renderWav(*recording_, font, options_.wav, error)) errors.push_back(error);
  return errors;
}

}  // namespace pc
