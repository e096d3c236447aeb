// FluidSynth, loaded when music is to be rendered or played rather than with every
// executable: its library and the 60-odd it needs would cost every start of the PC some
// milliseconds. An object holds the functions the renderer and the live audio call; the
// library stays mapped once loaded.
#pragma once

#include <fluidsynth.h>

#include <memory>
#include <string>

#include "platform/machine/outcome.h"

namespace pc {

struct FluidSynthLibrary {
  // Loads the library; why not (it is missing, or lacks a function).
  static Result<std::unique_ptr<FluidSynthLibrary>, std::string> load();
  FluidSynthLibrary(const FluidSynthLibrary&) = delete;
  FluidSynthLibrary& operator=(const FluidSynthLibrary&) = delete;

  decltype(&::fluid_set_log_function) set_log_function = nullptr;
  decltype(&::new_fluid_settings) new_settings = nullptr;
  decltype(&::delete_fluid_settings) delete_settings = nullptr;
  decltype(&::fluid_settings_setnum) settings_setnum = nullptr;
  decltype(&::fluid_settings_setint) settings_setint = nullptr;
  decltype(&::fluid_settings_setstr) settings_setstr = nullptr;
  decltype(&::fluid_settings_foreach_option) settings_foreach_option = nullptr;
  decltype(&::new_fluid_synth) new_synth = nullptr;
  decltype(&::delete_fluid_synth) delete_synth = nullptr;
  decltype(&::fluid_synth_sfload) sfload = nullptr;
  decltype(&::fluid_synth_write_s16) write_s16 = nullptr;
  decltype(&::fluid_synth_sysex) sysex = nullptr;
  decltype(&::fluid_synth_system_reset) system_reset = nullptr;
  decltype(&::fluid_synth_noteon) noteon = nullptr;
  decltype(&::fluid_synth_noteoff) noteoff = nullptr;
  decltype(&::fluid_synth_key_pressure) key_pressure = nullptr;
  decltype(&::fluid_synth_cc) cc = nullptr;
  decltype(&::fluid_synth_program_change) program_change = nullptr;
  decltype(&::fluid_synth_channel_pressure) channel_pressure = nullptr;
  decltype(&::fluid_synth_pitch_bend) pitch_bend = nullptr;
  decltype(&::fluid_synth_get_active_voice_count) active_voice_count = nullptr;
  decltype(&::new_fluid_audio_driver) new_audio_driver = nullptr;
  decltype(&::delete_fluid_audio_driver) delete_audio_driver = nullptr;

 private:
  FluidSynthLibrary() = default;
};

}  // namespace pc
