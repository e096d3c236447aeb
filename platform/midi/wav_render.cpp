/*
 * Renders a recording by turns: sound is produced up to the time of a message, then the message is
 * played into the synthesizer, so it takes effect from its own frame on. The synthesizer is
 * created before the output file is opened, so a sound font that fails to load leaves a file
 * already at that path untouched. The header is written first with a data size of zero, to hold
 * its place, and again once the frames are counted.
 */
#include "platform/midi/wav_render.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/midi/fluid_synth.h"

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

// The second call overwrites the first one's 44 bytes in place, so the length must not depend on
// `dataBytes`. The RIFF size counts what follows its own field: 36 bytes of header and the
// samples.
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
  auto made = FluidSynth::create(soundFont, kWavSampleRate, [](const FluidSynthLibrary& fs, fluid_settings_t* s) {
    fs.settings_setint(s, "synth.threadsafe-api", 0);  // one thread renders
  });
  if (!made) {
    error = made.error();
    return false;
  }
  FluidSynth& synth = **made;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  writeHeader(f, 0);
  std::vector<int16_t> block(size_t(kBlockFrames) * 2);
  uint64_t framesDone = 0;
  auto renderUntil = [&](uint64_t frame) {
    // A target already reached renders nothing, so messages of the same time are played with no
    // sound between them.
    while (framesDone < frame) {
      int n = int(std::min<uint64_t>(kBlockFrames, frame - framesDone));
      synth.library().write_s16(synth.synth(), n, block.data(), 0, 2, block.data(), 1, 2);
      f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n) * 4);
      framesDone += uint64_t(n);
    }
  };
  // Counted from the origin, not from the previous message, so rounding down does not add up: 10.5
  // ms is 463.05, frame 463.
  auto frameAt = [](Nanos t) { return uint64_t(t) * kWavSampleRate / kSecond; };
  const auto& messages = recording.messages();
  Nanos origin = messages.empty() ? 0 : messages.front().time;
  for (const RecordedMessage& m : messages) {
    renderUntil(frameAt(m.time - origin));
    synth.play(m.kind, recording.bytes(m));
  }
  Nanos end = messages.empty() ? 0 : messages.back().time - origin;
  renderUntil(frameAt(end + kWavTail));
  uint64_t dataBytes = framesDone * 4;
  f.seekp(0);
  writeHeader(f, uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFF0u)));
  // A failed write leaves the stream in its failed state, so this one test covers the samples as
  // well.
  if (!f.flush()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace pc
