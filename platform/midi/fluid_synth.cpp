/*
 * Sets up a FluidSynth synthesizer with a sound font and turns parsed MIDI messages into calls on
 * it. create silences the log, fills the settings, makes the synthesizer from them and then loads
 * the font; when a step fails, the destructor releases what was made so far. The log handlers
 * belong to the library and not to one object, so errorsDuring changes them for other instances
 * too.
 */
#include "platform/midi/fluid_synth.h"

#include "platform/midi/wav_render.h"

namespace pc {

namespace {

// Log handler for errorsDuring, which passes its string as data; messages "a" and "b" become "a;
// b".
void collect(int, const char* message, void* data) {
  auto& errors = *static_cast<std::string*>(data);
  if (!errors.empty()) errors += "; ";
  errors += message;
}

void silence(const FluidSynthLibrary& fs) {
  for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fs.set_log_function(level, nullptr, nullptr);
}

}  // namespace

Result<std::unique_ptr<FluidSynth>, std::string> FluidSynth::create(
    const std::string& soundFont, double sampleRate,
    const std::function<void(const FluidSynthLibrary&, fluid_settings_t*)>& configure) {
  auto loaded = FluidSynthLibrary::load();
  if (!loaded) return failure(loaded.error());
  std::unique_ptr<FluidSynth> fs(new FluidSynth);
  fs->lib_ = std::move(*loaded);
  const FluidSynthLibrary& lib = *fs->lib_;
  silence(lib);
  fs->settings_ = lib.new_settings();
  if (!fs->settings_) return failure(std::string("cannot start FluidSynth"));
  lib.settings_setnum(fs->settings_, "synth.sample-rate", sampleRate);
  lib.settings_setnum(fs->settings_, "synth.gain", kFluidSynthGain);
  // Runs after the two settings above, so it may override them, and before the synthesizer is made
  // from the settings.
  if (configure) configure(lib, fs->settings_);
  std::string errors = fs->errorsDuring([&] { fs->synth_ = lib.new_synth(fs->settings_); });
  if (!fs->synth_) return failure("cannot start FluidSynth" + (errors.empty() ? "" : ": " + errors));
  if (lib.sfload(fs->synth_, soundFont.c_str(), 1) == FLUID_FAILED)
    return failure("cannot load the sound font " + soundFont);
  return fs;
}

FluidSynth::~FluidSynth() {
  // The synthesizer goes first, because it uses the settings for as long as it lives.
  if (synth_) lib_->delete_synth(synth_);
  if (settings_) lib_->delete_settings(settings_);
}

std::string FluidSynth::errorsDuring(const std::function<void()>& body) {
  std::string errors;
  lib_->set_log_function(FLUID_PANIC, collect, &errors);
  lib_->set_log_function(FLUID_ERR, collect, &errors);
  body();
  // Takes the handlers off before returning, as they hold a pointer to the local string.
  silence(*lib_);
  return errors;
}

void FluidSynth::play(MidiKind kind, std::span<const uint8_t> m) {
  const FluidSynthLibrary& fs = *lib_;
  if (kind == MidiKind::SysEx) {  // without its F0h and F7h
    // F0 7E 7F 09 01 F7 is passed on as the four bytes from 7E to 01; with two bytes or fewer
    // there is nothing between the ends.
    if (m.size() > 2)
      fs.sysex(synth_, reinterpret_cast<const char*>(m.data() + 1), int(m.size() - 2), nullptr, nullptr, nullptr, 0);
    return;
  }
  if (kind == MidiKind::RealTime && m[0] == 0xFF) {
    fs.system_reset(synth_);
    return;
  }
  if (kind != MidiKind::Channel) return;
  // Data bytes the message does not have count as 0; m itself must not be empty.
  int ch = m[0] & 0x0F, d1 = m.size() > 1 ? m[1] : 0, d2 = m.size() > 2 ? m[2] : 0;
  switch (m[0] & 0xF0) {
    case 0x80: fs.noteoff(synth_, ch, d1); break;
    case 0x90:
      // In MIDI a note-on with velocity 0 is a note-off.
      if (d2)
        fs.noteon(synth_, ch, d1, d2);
      else
        fs.noteoff(synth_, ch, d1);
      break;
    case 0xA0: fs.key_pressure(synth_, ch, d1, d2); break;
    case 0xB0: fs.cc(synth_, ch, d1, d2); break;
    case 0xC0: fs.program_change(synth_, ch, d1); break;
    case 0xD0: fs.channel_pressure(synth_, ch, d1); break;
    // The low seven bits come first: E0 00 40 gives 0 + 64 * 128 = 8192, the centre.
    case 0xE0: fs.pitch_bend(synth_, ch, d1 | (d2 << 7)); break;
  }
}

}  // namespace pc
