// Unicorn, opened when real code first runs rather than linked into every executable: its
// tables would cost every start of the PC a few hundred page faults, and its library carries a
// small GLib of its own under GLib's names, which in the executable's scope would take the
// place of the real GLib's functions for FluidSynth. The engine calls it through this table.
#pragma once

#include <unicorn/unicorn.h>

#include <memory>
#include <string>

#include "platform/machine/outcome.h"

namespace pc {

struct UnicornLibrary {
  // Loads the library; why not (it is missing, or lacks a function).
  static Result<std::unique_ptr<UnicornLibrary>, std::string> load();
  UnicornLibrary(const UnicornLibrary&) = delete;
  UnicornLibrary& operator=(const UnicornLibrary&) = delete;

  decltype(&::uc_open) open = nullptr;
  decltype(&::uc_close) close = nullptr;
  decltype(&::uc_ctl) ctl = nullptr;
  decltype(&::uc_strerror) strerror = nullptr;
  decltype(&::uc_mem_map_ptr) mem_map_ptr = nullptr;
  decltype(&::uc_hook_add) hook_add = nullptr;
  decltype(&::uc_emu_start) emu_start = nullptr;
  decltype(&::uc_emu_stop) emu_stop = nullptr;
  decltype(&::uc_reg_read) reg_read = nullptr;
  decltype(&::uc_reg_write) reg_write = nullptr;
  decltype(&::uc_reg_read_batch) reg_read_batch = nullptr;
  decltype(&::uc_reg_write_batch) reg_write_batch = nullptr;
  decltype(&::uc_context_alloc) context_alloc = nullptr;
  decltype(&::uc_context_save) context_save = nullptr;
  decltype(&::uc_context_restore) context_restore = nullptr;
  decltype(&::uc_context_free) context_free = nullptr;

  // The engine's translations of [begin, end) go (uc_ctl_remove_cache).
  uc_err removeCache(uc_engine* uc, uint32_t begin, uint32_t end) const {
    return ctl(uc, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), uint64_t(begin), uint64_t(end));
  }
  uc_err setCpuModel(uc_engine* uc, int model) const { return ctl(uc, UC_CTL_WRITE(UC_CTL_CPU_MODEL, 1), model); }

 private:
  UnicornLibrary() = default;
};

}  // namespace pc
