#include "platform/midi/wav_render.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/midi/fluidsynth_library.h"

namespace pc {

namespace {

constexpr int kBlockFrames = 512;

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

void send(const FluidSynthLibrary& fs, fluid_synth_t* synth, MidiKind kind, std::span<const uint8_t> m) {
  if (kind == MidiKind::SysEx) {
    if (m.size() > 2)
      fs.sysex(synth, reinterpret_cast<const char*>(m.data() + 1), int(m.size() - 2), nullptr, nullptr, nullptr, 0);
    return;
  }
  if (kind == MidiKind::RealTime && m[0] == 0xFF) {
    fs.system_reset(synth);
    return;
  }
  if (kind != MidiKind::Channel) return;
  int ch = m[0] & 0x0F, d1 = m.size() > 1 ? m[1] : 0, d2 = m.size() > 2 ? m[2] : 0;
  switch (m[0] & 0xF0) {
    case 0x80: fs.noteoff(synth, ch, d1); break;
    case 0x90:
      if (d2)
        fs.noteon(synth, ch, d1, d2);
      else
        fs.noteoff(synth, ch, d1);
      break;
    case 0xA0: fs.key_pressure(synth, ch, d1, d2); break;
    case 0xB0: fs.cc(synth, ch, d1, d2); break;
    case 0xC0: fs.program_change(synth, ch, d1); break;
    case 0xD0: fs.channel_pressure(synth, ch, d1); break;
    case 0xE0: fs.pitch_bend(synth, ch, d1 | (d2 << 7)); break;
  }
}

}  // namespace

std::string defaultSoundFont() {
  static const char* const kFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  std::error_code ec;
  for (const char* f : kFonts)
    if (std::filesystem::exists(f, ec)) return f;
  return kFonts[0];
}

bool renderWav(const MidiRecording& recording, const std::string& soundFont, const std::string& path,
               std::string& error) {
  auto loaded = FluidSynthLibrary::load();
  if (!loaded) {
    error = loaded.error();
    return false;
  }
  const FluidSynthLibrary& fs = **loaded;
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fs.set_log_function(level, nullptr, nullptr);
  std::unique_ptr<fluid_settings_t, decltype(fs.delete_settings)> settings(fs.new_settings(), fs.delete_settings);
  fs.settings_setnum(settings.get(), "synth.sample-rate", kWavSampleRate);
  fs.settings_setnum(settings.get(), "synth.gain", kFluidSynthGain);
  fs.settings_setint(settings.get(), "synth.threadsafe-api", 0);
  std::unique_ptr<fluid_synth_t, decltype(fs.delete_synth)> synth(fs.new_synth(settings.get()), fs.delete_synth);
  if (!synth) {
    error = "cannot start FluidSynth";
    return false;
  }
  if (fs.sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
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
      fs.write_s16(synth.get(), n, block.data(), 0, 2, block.data(), 1, 2);
      f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n) * 4);
      framesDone += uint64_t(n);
    }
  };
  auto frameAt = [](Nanos t) { return uint64_t(t) * kWavSampleRate / kSecond; };
  const auto& messages = recording.messages();
  Nanos origin = messages.empty() ? 0 : messages.front().time;
  for (const RecordedMessage& m : messages) {
    renderUntil(frameAt(m.time - origin));
    send(fs, synth.get(), m.kind, recording.bytes(m));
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
