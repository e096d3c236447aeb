/*
 * Opens FluidSynth's shared library at run time and fills a table with the addresses of its
 * functions. The names are looked up in one pass and checked together at the end, so load returns
 * either a complete table or a reason for the failure. Callers can therefore use the members
 * without testing them for null.
 */
#include "platform/midi/fluidsynth_library.h"

#include "platform/machine/shared_library.h"

namespace pc {

Result<std::unique_ptr<FluidSynthLibrary>, std::string> FluidSynthLibrary::load() {
  // The library's name as the build found it (its soname), then the development link.
  auto opened = SharedLibrary::open({ORDANE_FLUIDSYNTH_SONAME, "libfluidsynth.so"});
  if (!opened) return failure("cannot load FluidSynth: " + opened.error());
  SharedLibrary& l = *opened;
  std::unique_ptr<FluidSynthLibrary> lib(new FluidSynthLibrary);
  // Names and members are paired by hand. Some share a type, such as noteon and cc, so the
  // compiler would not notice if two of them were swapped.
  l.resolve("fluid_set_log_function", lib->set_log_function);
  l.resolve("new_fluid_settings", lib->new_settings);
  l.resolve("delete_fluid_settings", lib->delete_settings);
  l.resolve("fluid_settings_setnum", lib->settings_setnum);
  l.resolve("fluid_settings_setint", lib->settings_setint);
  l.resolve("fluid_settings_setstr", lib->settings_setstr);
  l.resolve("fluid_settings_foreach_option", lib->settings_foreach_option);
  l.resolve("new_fluid_synth", lib->new_synth);
  l.resolve("delete_fluid_synth", lib->delete_synth);
  l.resolve("fluid_synth_sfload", lib->sfload);
  l.resolve("fluid_synth_write_s16", lib->write_s16);
  l.resolve("fluid_synth_sysex", lib->sysex);
  l.resolve("fluid_synth_system_reset", lib->system_reset);
  l.resolve("fluid_synth_noteon", lib->noteon);
  l.resolve("fluid_synth_noteoff", lib->noteoff);
  l.resolve("fluid_synth_key_pressure", lib->key_pressure);
  l.resolve("fluid_synth_cc", lib->cc);
  l.resolve("fluid_synth_program_change", lib->program_change);
  l.resolve("fluid_synth_channel_pressure", lib->channel_pressure);
  l.resolve("fluid_synth_pitch_bend", lib->pitch_bend);
  l.resolve("fluid_synth_get_active_voice_count", lib->active_voice_count);
  l.resolve("new_fluid_audio_driver", lib->new_audio_driver);
  l.resolve("delete_fluid_audio_driver", lib->delete_audio_driver);
  // A library that lacks one of the functions is refused here, instead of failing at the first
  // call through a null pointer.
  if (!l.missing().empty()) return failure("cannot load FluidSynth: it has no " + l.missing());
  return lib;
}

}  // namespace pc
