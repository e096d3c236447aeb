// Measures the latency of --audio: the time from the moment the PC sends a Note On to the
// moment its sound leaves the host, through the same live output and FluidSynth synthesizer
// as a run with --audio on a PC that keeps real time (the lead of the live output included).
// On a JACK server that the benchmark starts with its dummy driver (48000 Hz, 128-frame
// periods), a client of the benchmark's own takes FluidSynth's output and notes the frame at
// which each note's sound begins; the playback latency that JACK reports for its output
// ports is added, as a sound card's would be. Then on a PulseAudio server of the benchmark's
// own (a null sink), the latency PulseAudio counts for FluidSynth's stream (buffer and sink,
// once the sink has settled), with FluidSynth's period and the lead, is printed beside it. Each of 10 notes is
// measured; the last line is "live audio: max N ms from a Note On to its sound" (JACK).
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/live_audio.h"
#include "platform/midi/live_output.h"
#include "platform/midi/wav_render.h"
#include "tests/support/host_command.h"
#include "tests/support/sound_servers.h"

namespace {

constexpr int kNotes = 10;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A JACK client with two audio inputs that notes the JACK time of the first loud sample once
// armed.
struct OnsetListener {
  jack_client_t* client = nullptr;
  jack_port_t* in[2] = {};
  std::atomic<bool> armed{false};
  std::atomic<int64_t> onset{0};  // JACK microseconds, 0 until heard
  std::atomic<float> loudest{0};  // while not armed: what is still sounding

  static int process(jack_nframes_t frames, void* self) {
    auto& l = *static_cast<OnsetListener*>(self);
    jack_nframes_t start = jack_last_frame_time(l.client);
    float peak = 0;
    for (jack_port_t* port : l.in) {
      auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
      for (jack_nframes_t i = 0; i < frames; ++i) {
        float a = std::fabs(samples[i]);
        peak = std::max(peak, a);
        if (l.armed && l.onset == 0 && a > 0.01f) l.onset = int64_t(jack_frames_to_time(l.client, start + i));
      }
    }
    l.loudest = peak;
    return 0;
  }
};

int64_t jackMicrosNow() { return int64_t(jack_get_time()); }

// "Buffer Latency: 4353 usec" and the like, from pactl's account of the playing streams.
double pactlMicros(const std::string& text, const std::string& what) {
  size_t at = text.find(what + ": ");
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + what.size() + 2);
}

void feed(pc::LiveMidiOutput& out, pc::Nanos start, std::initializer_list<uint8_t> bytes) {
  pc::Nanos now = pc::hostNow() - start;  // a PC on real time
  for (uint8_t b : bytes) out.midiByte(now, b);
}

}  // namespace

int main() {
  std::string font = pc::defaultSoundFont();
  double worstJack = 0;
  {
    ordane::test::JackServer server(128);
    if (!server.why().empty()) {
      std::fprintf(stderr, "bench_live_audio: %s\n", server.why().c_str());
      return 1;
    }
    auto audio = pc::LiveAudio::open("jack", font, "ordane-bench-synth");
    if (!audio) {
      std::fprintf(stderr, "bench_live_audio: %s\n", audio.error().c_str());
      return 1;
    }
    OnsetListener listener;
    jack_status_t status;
    listener.client = jack_client_open("ordane-bench-ear", JackNoStartServer, &status);
    listener.in[0] = jack_port_register(listener.client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    listener.in[1] = jack_port_register(listener.client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(listener.client, OnsetListener::process, &listener);
    jack_activate(listener.client);
    const char** outs =
        jack_get_ports(listener.client, "ordane-bench-synth", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    int connected = 0;
    for (int i = 0; outs && outs[i] && i < 2; ++i)
      connected += jack_connect(listener.client, outs[i], jack_port_name(listener.in[i])) == 0;
    if (outs) jack_free(const_cast<char**>(outs));
    jack_latency_range_t playback{0, 0};
    if (jack_port_t* speaker = jack_port_by_name(listener.client, "system:playback_1"))
      jack_port_get_latency_range(speaker, JackPlaybackLatency, &playback);
    if (connected != 2) {
      std::fprintf(stderr, "bench_live_audio: FluidSynth's JACK outputs were not found\n");
      return 1;
    }
    double playbackMs = playback.max * 1000.0 / jack_get_sample_rate(listener.client);
    pc::LiveClock clock((*audio)->lead() + pc::kLiveLeadMargin, nullptr);
    pc::LiveMidiOutput out(std::move(*audio), clock);
    pc::Nanos start = pc::hostNow();
    std::vector<double> latencies;
    for (int n = 0; n < kNotes; ++n) {
      while (listener.loudest > 0.001f) sleepMs(10);  // the last note has died away
      sleepMs(50);
      listener.onset = 0;
      listener.armed = true;
      int64_t sent = jackMicrosNow();
      feed(out, start, {0x90, uint8_t(60 + n), 100});
      while (listener.onset == 0) sleepMs(1);
      listener.armed = false;
      latencies.push_back(double(listener.onset - sent) / 1000.0 + playbackMs);
      sleepMs(100);
      feed(out, start, {0x80, uint8_t(60 + n), 0});
    }
    out.finish();
    jack_client_close(listener.client);
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "jack: %d notes, %.1f / %.1f / %.1f ms (min / median / max) from a Note On to its sound, "
        "%.1f ms of it JACK's playback latency\n",
        kNotes, latencies.front(), latencies[latencies.size() / 2], latencies.back(), playbackMs);
    worstJack = latencies.back();
  }
  {
    ordane::test::PulseServer server;
    if (!server.why().empty()) {
      std::printf("pulseaudio: not measured: %s\n", server.why().c_str());
    } else if (auto audio = pc::LiveAudio::open("pulseaudio", font, "ordane-bench-synth"); !audio) {
      std::printf("pulseaudio: not measured: %s\n", audio.error().c_str());
    } else {
      pc::LiveClock clock((*audio)->lead() + pc::kLiveLeadMargin, nullptr);
      pc::LiveMidiOutput out(std::move(*audio), clock);
      pc::Nanos start = pc::hostNow();
      feed(out, start, {0x90, 60, 100});
      // A null sink that was idle has rendered up to two seconds of silence ahead, which it
      // plays out before it keeps the stream's latency: the figure once it has settled.
      ordane::test::HostRun streams;
      for (int i = 0; i < 40; ++i) {
        sleepMs(100);
        streams = ordane::test::runHost("pactl list sink-inputs");
        if (pactlMicros(streams.output, "Sink Latency") < 5000) break;
      }
      feed(out, start, {0x80, 60, 0});
      out.finish();
      double buffer = pactlMicros(streams.output, "Buffer Latency") / 1000.0;
      double sink = pactlMicros(streams.output, "Sink Latency") / 1000.0;
      double period = 1000.0 * pc::kLiveAudioPeriod / pc::kLiveAudioRate;
      double lead = double(clock.lead()) / 1e6;
      std::printf(
          "pulseaudio: %.1f ms = the live output's lead %.1f + FluidSynth's period %.1f + PulseAudio's "
          "buffer %.1f and sink %.1f, as PulseAudio counts them\n",
          lead + period + buffer + sink, lead, period, buffer, sink);
    }
  }
  std::printf("live audio: max %.1f ms from a Note On to its sound\n", worstJack);
  return 0;
}
