// A host library opened with dlopen when a run needs it (Unicorn for real code, FluidSynth for
// audio, ALSA's and JACK's for live MIDI), so that a run without it does not pay for loading it
// at start-up. Each is opened into a scope of its own, so that what one library defines (such
// as the small GLib of Unicorn's) never stands in for another's. A library once opened stays
// mapped for the life of the process: these leave threads and handlers behind them.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/machine/outcome.h"

namespace pc {

class SharedLibrary {
 public:
  // The first of `names` (sonames first, then development links) that loads; why none did.
  static Result<SharedLibrary, std::string> open(std::initializer_list<const char*> names);

  // Points `fn` at the function `name`, or notes it as the first one missing.
  template <typename Fn>
  void resolve(const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(symbol(name));
    if (!fn && missing_.empty()) missing_ = name;
  }
  // The first function that resolve() did not find; "" when all were there.
  const std::string& missing() const { return missing_; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* symbol(const char* name) const;

  void* handle_;
  std::string missing_;
};

}  // namespace pc
