// The music played live on the host's audio (the host's --audio): FluidSynth with the sound
// font and gain of --midi-wav, through one of FluidSynth's own audio drivers (PulseAudio,
// which PipeWire serves too, ALSA or JACK). Each message is played on the synthesizer at its
// time; the driver's buffer of kLiveAudioPeriod x kLiveAudioPeriods frames is the latency.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/midi/fluid_synth.h"
#include "platform/midi/live_device.h"

namespace pc {

inline constexpr int kLiveAudioRate = 44100;
inline constexpr int kLiveAudioPeriod = 256;  // frames
inline constexpr int kLiveAudioPeriods = 4;

// The drivers --audio names: "pulseaudio", "pipewire" (FluidSynth's own where it has one,
// else PipeWire's PulseAudio server), "alsa", "jack".
const std::vector<std::string>& liveAudioDrivers();

class LiveAudio : public LiveMidiDevice {
 public:
  // `driver` one of liveAudioDrivers(), or "" for the first that works of PulseAudio, JACK
  // and ALSA. Why none could be started, naming what is missing.
  static Result<std::unique_ptr<LiveAudio>, std::string> open(const std::string& driver, const std::string& soundFont,
                                                              const std::string& clientName);
  ~LiveAudio() override;

  std::string description() const override;
  bool send(MidiKind kind, std::span<const uint8_t> message, Nanos deadline) override;
  // Until the notes have died away (at most kWavTail) and the driver has played them.
  void drain() override;

  // FluidSynth's name of the driver that plays.
  const std::string& driver() const { return driver_; }

 private:
  LiveAudio() = default;
  void close();

  std::unique_ptr<FluidSynth> synth_;
  fluid_audio_driver_t* audio_ = nullptr;
  std::string driver_;
};

}  // namespace pc
