/*
 * Opens the Unicorn shared library at run time and fills a table with the addresses of its
 * functions. The caller gets either the table or a message that says why there is none.
 */
#include "platform/cpu/unicorn_library.h"

#include "platform/machine/shared_library.h"

namespace pc {

Result<std::unique_ptr<UnicornLibrary>, std::string> UnicornLibrary::load() {
  auto opened = SharedLibrary::open({"libunicorn.so.2", "libunicorn.so"});
  if (!opened) return failure("cannot load Unicorn: " + opened.error());
  SharedLibrary& l = *opened;
  // Plain new, because the constructor is private and std::make_unique could not reach it.
  std::unique_ptr<UnicornLibrary> u(new UnicornLibrary);
  l.resolve("uc_open", u->open);
  l.resolve("uc_close", u->close);
  l.resolve("uc_ctl", u->ctl);
  l.resolve("uc_strerror", u->strerror);
  l.resolve("uc_mem_map_ptr", u->mem_map_ptr);
  l.resolve("uc_hook_add", u->hook_add);
  l.resolve("uc_emu_start", u->emu_start);
  l.resolve("uc_emu_stop", u->emu_stop);
  l.resolve("uc_reg_read", u->reg_read);
  l.resolve("uc_reg_write", u->reg_write);
  l.resolve("uc_reg_read_batch", u->reg_read_batch);
  l.resolve("uc_reg_write_batch", u->reg_write_batch);
  l.resolve("uc_context_alloc", u->context_alloc);
  l.resolve("uc_context_save", u->context_save);
  l.resolve("uc_context_restore", u->context_restore);
  l.resolve("uc_context_free", u->context_free);
  // Looked at once, after the last resolve, so that one check covers all sixteen functions.
  if (!l.missing().empty()) return failure("Unicorn has no " + l.missing());
  return u;
}

}  // namespace pc
