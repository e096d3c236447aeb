#include "platform/midi/fluidsynth_library.h"

#include <dlfcn.h>

namespace pc {

namespace {

// The library's name as the build found it (its soname), then the development link.
constexpr const char* kLibraryNames[] = {ORDANE_FLUIDSYNTH_SONAME, "libfluidsynth.so"};

template <typename Fn>
bool resolve(void* handle, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(::dlsym(handle, name));
  if (!fn && missing.empty()) missing = name;
  return fn != nullptr;
}

}  // namespace

Result<std::unique_ptr<FluidSynthLibrary>, std::string> FluidSynthLibrary::load() {
  std::unique_ptr<FluidSynthLibrary> lib(new FluidSynthLibrary);
  std::string why;
  for (const char* name : kLibraryNames) {
    if ((lib->handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))) break;
    if (why.empty()) why = ::dlerror();
  }
  if (!lib->handle_) return failure("cannot load FluidSynth: " + why);
  std::string missing;
  void* h = lib->handle_;
  resolve(h, "fluid_set_log_function", lib->set_log_function, missing);
  resolve(h, "new_fluid_settings", lib->new_settings, missing);
  resolve(h, "delete_fluid_settings", lib->delete_settings, missing);
  resolve(h, "fluid_settings_setnum", lib->settings_setnum, missing);
  resolve(h, "fluid_settings_setint", lib->settings_setint, missing);
  resolve(h, "new_fluid_synth", lib->new_synth, missing);
  resolve(h, "delete_fluid_synth", lib->delete_synth, missing);
  resolve(h, "fluid_synth_sfload", lib->sfload, missing);
  resolve(h, "fluid_synth_write_s16", lib->write_s16, missing);
  resolve(h, "fluid_synth_sysex", lib->sysex, missing);
  resolve(h, "fluid_synth_system_reset", lib->system_reset, missing);
  resolve(h, "fluid_synth_noteon", lib->noteon, missing);
  resolve(h, "fluid_synth_noteoff", lib->noteoff, missing);
  resolve(h, "fluid_synth_key_pressure", lib->key_pressure, missing);
  resolve(h, "fluid_synth_cc", lib->cc, missing);
  resolve(h, "fluid_synth_program_change", lib->program_change, missing);
  resolve(h, "fluid_synth_channel_pressure", lib->channel_pressure, missing);
  resolve(h, "fluid_synth_pitch_bend", lib->pitch_bend, missing);
  if (!missing.empty()) return failure("cannot load FluidSynth: it has no " + missing);
  return lib;
}

FluidSynthLibrary::~FluidSynthLibrary() {
  if (handle_) ::dlclose(handle_);
}

}  // namespace pc
