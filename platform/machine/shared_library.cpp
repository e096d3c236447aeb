/*
 * Loads a host library by the first name dlopen accepts and looks up its symbols.
 */
#include "platform/machine/shared_library.h"

#include <dlfcn.h>

namespace pc {

Result<SharedLibrary, std::string> SharedLibrary::open(std::initializer_list<const char*> names) {
  std::string why;
  for (const char* name : names) {
    if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return SharedLibrary(handle);
    // A later name's error does not replace the first.
    if (why.empty()) why = ::dlerror();
  }
  return failure(why);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace pc
