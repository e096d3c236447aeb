// One FluidSynth synthesizer with a General MIDI sound font at the platform's gain, the same
// for the audio rendered into a file after a run and for the audio played live, and the
// messages of a MIDI stream played on it.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/midi/fluidsynth_library.h"
#include "platform/midi/midi_parser.h"

namespace pc {

class FluidSynth {
 public:
  // Loads FluidSynth and the sound font; `configure` sets more of the settings before the
  // synthesizer is made. Why it could not, with what FluidSynth said.
  static Result<std::unique_ptr<FluidSynth>, std::string> create(
      const std::string& soundFont, double sampleRate,
      const std::function<void(const FluidSynthLibrary&, fluid_settings_t*)>& configure = {});
  ~FluidSynth();
  FluidSynth(const FluidSynth&) = delete;
  FluidSynth& operator=(const FluidSynth&) = delete;

  const FluidSynthLibrary& library() const { return *lib_; }
  fluid_settings_t* settings() { return settings_; }
  fluid_synth_t* synth() { return synth_; }

  // Plays one message as the parser gave it: channel messages, System Exclusive messages and
  // System Reset; the other system messages, and a System Exclusive message cut short, mean
  // nothing to a synthesizer.
  void play(MidiKind kind, std::span<const uint8_t> message);

  // FluidSynth's error messages while `body` runs, joined by "; ", for reports of what failed;
  // at other times FluidSynth says nothing.
  std::string errorsDuring(const std::function<void()>& body);

 private:
  FluidSynth() = default;

  std::unique_ptr<FluidSynthLibrary> lib_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

}  // namespace pc
