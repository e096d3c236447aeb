// The character device by which programs find a memory manager (QEMM386$, EMMXXXX0): a device
// header in the manager's own memory, linked into DOS's chain right behind NUL as the loader
// of CONFIG.SYS links a driver, with entry stubs for its strategy and interrupt routines.
// IOCTL input (DOS 4402h) is its one request with an answer; open, close and the status
// requests succeed with no effect, the others fail as unknown commands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc {

class ManagerDevice {
 public:
  // Reads and writes the request's buffer; returns the bytes transferred, or nothing for a
  // general failure.
  using IoctlInput = std::function<std::optional<uint16_t>(FarPtr buffer, uint16_t count)>;

  // The header and its stubs take kSize bytes at `at`; `owner` is the stub owner under which
  // the manager's code is registered.
  static constexpr uint16_t kSize = 0x40;
  ManagerDevice(Machine& m, FarPtr at, FarPtr nulDevice, std::string_view name, uint16_t owner, IoctlInput ioctl);
  ~ManagerDevice();  // unlinks the header again
  ManagerDevice(const ManagerDevice&) = delete;
  ManagerDevice& operator=(const ManagerDevice&) = delete;

  FarPtr header() const { return header_; }

 private:
  void serve();

  Machine& m_;
  FarPtr header_, nul_, savedRequest_;
  IoctlInput ioctl_;
};

}  // namespace pc
