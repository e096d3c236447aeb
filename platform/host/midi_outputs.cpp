/*
 * Checks the MIDI output options and turns them into sinks behind one fan-out, so that a single
 * MIDI stream reaches the live devices, the raw file, the log and a recording. The constructor
 * opens what was asked for and leaves a failure in error_. finish() must be called after the run:
 * it ends the live outputs, makes the Standard MIDI File and the WAV from the recording, and
 * commits the files. Without it the temporary files are removed with the object.
 */
#include "platform/host/midi_outputs.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/midi/host_midi_ports.h"
#include "platform/midi/live_audio.h"
#include "platform/midi/smf_writer.h"
#include "platform/midi/wav_render.h"

namespace pc {

namespace {

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = char(std::tolower((unsigned char)c));
  return ext;
}

// A name that is there and no regular file (/dev/null, a pipe) takes whatever is written.
bool isSpecialFile(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

// `text` with every `from` made `to`: a writer's message names the temporary file.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a `to` that contains `from` cannot loop
  // forever; an empty `from`, which would match everywhere, changes nothing.
  for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string checkMidiOutputOptions(const MidiOutputOptions& options) {
  if (!options.smf.empty() && !isSpecialFile(options.smf)) {
    std::string ext = lowerExtension(options.smf);
    if (ext != ".mid" && ext != ".midi" && ext != ".smf")
      return "--midi-out writes a Standard MIDI File: name the file FILE.mid, not \"" + options.smf + "\"";
  }
  if (!options.wav.empty() && lowerExtension(options.wav) != ".wav")
    return "--midi-wav writes WAV audio: name the file FILE.wav, not \"" + options.wav + "\"";
  // Only the WAV and live audio need a font, but one named with --soundfont is checked even when
  // neither is asked for.
  if (options.wav.empty() && !options.audio && options.soundFont.empty()) return "";
  std::string font = options.soundFont.empty() ? defaultSoundFont() : options.soundFont;
  std::ifstream f(font, std::ios::binary);
  if (!f)
    return (options.soundFont.empty() ? options.wav.empty() ? "--audio" : "--midi-wav" : "--soundfont") +
           std::string(": cannot read the sound font ") + font +
           (options.soundFont.empty() ? " (--soundfont names another)" : "");
  // Zeroed so that a file shorter than 12 bytes fails the comparison below: "RIFF" is expected in
  // bytes 0-3 and "sfbk" in bytes 8-11.
  char head[12] = {};
  f.read(head, sizeof head);
  if (std::string_view(head, 4) != "RIFF" || std::string_view(head + 8, 4) != "sfbk")
    return "--soundfont: " + font + " is not a SoundFont 2 file";
  return "";
}

std::unique_ptr<OutputFile> MidiOutputs::make(const std::string& path, bool streaming) {
  if (path.empty()) return nullptr;
  auto file = OutputFile::create(path, streaming);
  if (!file) {
    // The first failure is kept, since the constructor goes on to the other files after one.
    if (error_.empty()) error_ = "cannot create " + path + ": " + file.error();
    return nullptr;
  }
  return std::move(*file);
}

MidiOutputs::MidiOutputs(const MidiOutputOptions& options, const volatile sig_atomic_t* stop) : options_(options) {
  // The live devices first: a port or a server that is not there is the likelier mistake.
  std::vector<std::unique_ptr<LiveMidiDevice>> devices;
  if (!options_.port.empty()) {
    auto port = openHostMidiPort(options_.port, options_.clientName);
    if (!port) {
      error_ = port.error();
      return;
    }
    if (!port->note.empty()) notes_.push_back(port->note);
    devices.push_back(std::move(port->device));
  }
  if (options_.audio) {
    std::string font = options_.soundFont.empty() ? defaultSoundFont() : options_.soundFont;
    auto audio = LiveAudio::open(*options_.audio, font, options_.clientName);
    if (!audio) {
      error_ = "--audio" + (options_.audio->empty() ? "" : " " + *options_.audio) + ": " + audio.error();
      return;
    }
    devices.push_back(std::move(*audio));
  }
  if (!devices.empty()) {
    Nanos lead = 0;
    for (const auto& d : devices) lead = std::max(lead, d->lead());
    // One clock serves all the live outputs, with the longest lead among them: leads of 5 and 20
    // ms give 20 ms plus the margin. It is declared before live_, so it is destroyed after the
    // outputs.
    liveClock_ = std::make_unique<LiveClock>(lead + kLiveLeadMargin, stop);
    for (auto& d : devices) {
      live_.push_back(std::make_unique<LiveMidiOutput>(std::move(d), *liveClock_));
      fanOut_.add(live_.back().get());
    }
  }
  // Streaming, so that stream() is open even when the name is a device or a pipe.
  if ((rawFile_ = make(options_.raw, true))) {
    raw_ = std::make_unique<MidiRawFile>(rawFile_->stream());
    fanOut_.add(raw_.get());
  }
  if ((logFile_ = make(options_.log, true))) {
    log_ = std::make_unique<MidiLog>(logFile_->stream());
    fanOut_.add(log_.get());
  }
  smfFile_ = make(options_.smf, false);
  wavFile_ = make(options_.wav, false);
  if (smfFile_ || wavFile_) {
    recording_ = std::make_unique<MidiRecording>();
    fanOut_.add(recording_.get());
  }
}

MidiOutputs::~MidiOutputs() = default;

std::vector<std::string> MidiOutputs::finish() {
  for (auto& live : live_)
    if (std::string note = live->finish(); !note.empty()) notes_.push_back(note);
  std::vector<std::string> errors;
  auto fail = [&](const OutputFile& f, const std::string& why) {
    if (!why.empty()) errors.push_back("cannot write " + f.path() + ": " + why);
  };
  if (rawFile_) fail(*rawFile_, rawFile_->commit());
  if (logFile_) fail(*logFile_, logFile_->commit());
  if (smfFile_) {
    std::vector<uint8_t> bytes = standardMidiFile(*recording_);
    fail(*smfFile_, smfFile_->writeWhole(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  }
  if (wavFile_) {
    std::string font = options_.soundFont.empty() ? defaultSoundFont() : options_.soundFont;
    std::string error;
    // The renderer gets a file name, not the stream. After a failure there is no commit, so the
    // temporary file is later removed and an older WAV stays; the message is changed to give the
    // name from the options.
    if (!renderWav(*recording_, font, wavFile_->writePath(), error))
      errors.push_back(renamed(error, wavFile_->writePath(), wavFile_->path()));
    else
      fail(*wavFile_, wavFile_->commit());
  }
  return errors;
}

}  // namespace pc
