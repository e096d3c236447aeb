/*
 * Replays the recorded messages through a synthesizer and writes the sound as it is made. Sound is
 * rendered up to a message's frame before that message is sent, so each takes effect at its own
 * time. The data size is known only at the end, so the header is written first with zero and later
 * over itself with the real size.
 */
#include "platform/midi/wav_render.h"

#include <fluidsynth.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace pc {

namespace {

constexpr int kBlockFrames = 512;

// WAV numbers are little-endian; writing them byte by byte makes this independent of the host's
// order.
void put16(std::ofstream& f, uint16_t v) {
  char b[2] = {char(v), char(v >> 8)};
  f.write(b, 2);
}
void put32(std::ofstream& f, uint32_t v) {
  char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  f.write(b, 4);
}

void writeHeader(std::ofstream& f, uint32_t dataBytes) {
  f.write("RIFF", 4);
  // The RIFF size counts what follows its own field: 36 bytes of the 44-byte header, then the
  // samples.
  put32(f, 36 + dataBytes);
  f.write("WAVEfmt ", 8);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 2);
  put32(f, kWavSampleRate);
  put32(f, kWavSampleRate * 4);
  put16(f, 4);
  put16(f, 16);
  f.write("data", 4);
  put32(f, dataBytes);
}

void send(fluid_synth_t* synth, MidiKind kind, std::span<const uint8_t> m) {
  if (kind == MidiKind::SysEx) {
    // FluidSynth takes the message without its F0h and F7h, hence the start at 1 and two bytes
    // fewer.
    if (m.size() > 2)
      fluid_synth_sysex(synth, reinterpret_cast<const char*>(m.data() + 1), int(m.size() - 2), nullptr, nullptr,
                        nullptr, 0);
    return;
  }
  if (kind == MidiKind::RealTime && m[0] == 0xFF) {
    fluid_synth_system_reset(synth);
    return;
  }
  // System common, other real-time and unterminated System Exclusive messages are dropped here.
  if (kind != MidiKind::Channel) return;
  int ch = m[0] & 0x0F, d1 = m.size() > 1 ? m[1] : 0, d2 = m.size() > 2 ? m[2] : 0;
  switch (m[0] & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, ch, d1); break;
    case 0x90:
      // By the MIDI convention, a note-on with velocity 0 is a note-off.
      if (d2)
        fluid_synth_noteon(synth, ch, d1, d2);
      else
        fluid_synth_noteoff(synth, ch, d1);
      break;
    case 0xA0: fluid_synth_key_pressure(synth, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(synth, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(synth, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, ch, d1); break;
    // The bend has 14 bits, the low seven first: 00h 40h gives 64 << 7 = 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth, ch, d1 | (d2 << 7)); break;
  }
}

struct SynthDeleter {
  void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct SettingsDeleter {
  void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};

}  // namespace

std::string defaultSoundFont() {
  static const char* const kFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  // With an error code, exists() returns false on a failure instead of throwing.
  std::error_code ec;
  for (const char* f : kFonts)
    if (std::filesystem::exists(f, ec)) return f;
  return kFonts[0];
}

bool renderWav(const MidiRecording& recording, const std::string& soundFont, const std::string& path,
               std::string& error) {
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, nullptr, nullptr);
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
  fluid_settings_setnum(settings.get(), "synth.sample-rate", kWavSampleRate);
  fluid_settings_setint(settings.get(), "synth.threadsafe-api", 0);
  // Declared after the settings so that it is destroyed first: a synthesizer must not outlive the
  // settings it was made from.
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
  if (!synth) {
    error = "cannot start FluidSynth";
    return false;
  }
  if (fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
    error = "cannot load the sound font " + soundFont;
    return false;
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  writeHeader(f, 0);
  std::vector<int16_t> block(size_t(kBlockFrames) * 2);
  uint64_t framesDone = 0;
  auto renderUntil = [&](uint64_t frame) {
    while (framesDone < frame) {
      int n = int(std::min<uint64_t>(kBlockFrames, frame - framesDone));
      // Both channels go to one buffer, left from index 0 and right from index 1, each with a step
      // of 2, which interleaves them. Rendering from 0 to frame 44100 takes 86 full blocks and one
      // of 68 frames.
      fluid_synth_write_s16(synth.get(), n, block.data(), 0, 2, block.data(), 1, 2);
      f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n) * 4);
      framesDone += uint64_t(n);
    }
  };
  // Frames are worked out from the time since the origin, so rounding down does not build up from
  // message to message.
  auto frameAt = [](Nanos t) { return uint64_t(t) * kWavSampleRate / kSecond; };
  const auto& messages = recording.messages();
  Nanos origin = messages.empty() ? 0 : messages.front().time;
  for (const RecordedMessage& m : messages) {
    renderUntil(frameAt(m.time - origin));
    send(synth.get(), m.kind, recording.bytes(m));
  }
  Nanos end = messages.empty() ? 0 : messages.back().time - origin;
  renderUntil(frameAt(end + kWavTail));
  uint64_t dataBytes = framesDone * 4;
  f.seekp(0);
  writeHeader(f, uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFF0u)));
  if (!f.flush()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace pc
