/*
 * Plays MIDI messages on a FluidSynth synthesizer through one of its audio drivers. Opening builds
 * the synthesizer once, then tries the candidate drivers in turn: a quick check for what is
 * missing comes first, then FluidSynth itself, and the first driver that starts is kept. Each
 * failure adds its reason to the error returned when none starts. Messages go straight to the
 * synthesizer, from which the driver takes its sound, so the driver must be deleted before the
 * synthesizer.
 */
#include "platform/midi/live_audio.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/midi/jack_library.h"
#include "platform/midi/wav_render.h"

namespace pc {

namespace {

// The callback captures nothing, so the name sought and the result reach it through the data
// pointer.
bool fluidSynthHas(FluidSynth& fs, const std::string& driver) {
  struct Search {
    const std::string* name;
    bool found = false;
  } search{&driver};
  fs.library().settings_foreach_option(fs.settings(), "audio.driver", &search,
                                       [](void* data, const char*, const char* option) {
                                         auto& s = *static_cast<Search*>(data);
                                         if (*s.name == option) s.found = true;
                                       });
  return search.found;
}

// What stands in the way of a driver before FluidSynth tries it; "" when nothing seems to.
std::string missingFor(const std::string& driver, const std::string& clientName) {
  if (driver == "alsa" && ::access("/dev/snd", F_OK) != 0) return "no sound card (/dev/snd is missing)";
  if (driver == "jack") {
    auto jack = JackLibrary::load();  // also quiets JACK for FluidSynth's client
    if (!jack) return jack.error();
    // Opening a client is the test for a reachable server. The probe has a name of its own and is
    // closed before FluidSynth opens the real client.
    auto probe = jack->openClient(clientName + "-probe");
    if (!probe) return probe.error();
    jack->client_close(*probe);
  }
  return "";
}

std::string serverName(const std::string& driver) {
  if (driver == "pulseaudio") return "PulseAudio or PipeWire server";
  if (driver == "pipewire") return "PipeWire server";
  if (driver == "jack") return "JACK server";
  return "ALSA sound card";
}

}  // namespace

// The order here is not the order of trying: open() has its own list for an empty name.
const std::vector<std::string>& liveAudioDrivers() {
  static const std::vector<std::string> kDrivers = {"pulseaudio", "pipewire", "alsa", "jack"};
  return kDrivers;
}

Result<std::unique_ptr<LiveAudio>, std::string> LiveAudio::open(const std::string& driver, const std::string& soundFont,
                                                                const std::string& clientName) {
  auto made = FluidSynth::create(soundFont, kLiveAudioRate, [&](const FluidSynthLibrary& fs, fluid_settings_t* s) {
    // 256 frames x 4 periods at 44100 Hz hold about 23 ms of sound.
    fs.settings_setint(s, "audio.period-size", kLiveAudioPeriod);
    fs.settings_setint(s, "audio.periods", kLiveAudioPeriods);
    fs.settings_setint(s, "audio.jack.autoconnect", 1);
    fs.settings_setstr(s, "audio.jack.id", clientName.c_str());
    fs.settings_setstr(s, "audio.pulseaudio.media-role", "music");
  });
  if (!made) return failure(made.error());
  std::unique_ptr<LiveAudio> a(new LiveAudio);
  a->synth_ = std::move(*made);
  FluidSynth& fs = *a->synth_;
  std::vector<std::string> tries;
  // A named driver gets a single try, with no fallback to another. When "pipewire" is replaced,
  // driver() reports "pulseaudio".
  if (driver.empty())
    tries = {"pulseaudio", "jack", "alsa"};
  else if (driver == "pipewire" && !fluidSynthHas(fs, "pipewire"))
    tries = {"pulseaudio"};  // PipeWire's PulseAudio server
  else
    tries = {driver};
  std::string why;
  for (const std::string& d : tries) {
    std::string missing = missingFor(d, clientName);
    if (missing.empty()) {
      fs.library().settings_setstr(fs.settings(), "audio.driver", d.c_str());
      // What FluidSynth reports while the driver starts is gathered, to go into the reason below.
      std::string errors =
          fs.errorsDuring([&] { a->audio_ = fs.library().new_audio_driver(fs.settings(), fs.synth()); });
      if (a->audio_) {
        a->driver_ = d;
        return a;
      }
      missing = "no " + serverName(d) + (errors.empty() ? "" : " (FluidSynth: " + errors + ")");
    }
    why += (why.empty() ? "" : "; ") + missing;
  }
  return failure(why);
}

LiveAudio::~LiveAudio() { close(); }

void LiveAudio::close() {
  // Clearing the pointer makes a second call harmless, as when the destructor runs after drain().
  if (audio_) synth_->library().delete_audio_driver(audio_);
  audio_ = nullptr;
}

std::string LiveAudio::description() const { return "audio through FluidSynth's " + driver_ + " driver"; }

// The deadline is not used: lead() stays 0 for this device, so the message arrives when it is to
// sound. Returning true means it is never offered again.
bool LiveAudio::send(MidiKind kind, std::span<const uint8_t> message, Nanos) {
  synth_->play(kind, message);
  return true;
}

void LiveAudio::drain() {
  if (!audio_) return;
  auto limit = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kWavTail);
  // Voices in their release phase still count as active. The limit ends the wait if some voice
  // never stops.
  while (synth_->library().active_voice_count(synth_->synth()) > 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // What the driver still holds.
  std::this_thread::sleep_for(
      std::chrono::nanoseconds(Nanos(kLiveAudioPeriod) * kLiveAudioPeriods * kSecond / kLiveAudioRate));
  close();
}

}  // namespace pc
