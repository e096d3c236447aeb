// The controlling terminal (/dev/tty) in raw mode, its alternate screen showing, so that
// standard input and output may be redirected while the PC's screen is drawn. Whatever way
// the process leaves (return, exception, exit(), a fatal signal), the terminal gets its modes,
// its normal screen and its cursor back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/unique_fd.h"
#include "platform/host/renderer.h"
#include "platform/machine/clock.h"
#include "platform/machine/outcome.h"

namespace pc {

class TerminalDevice {
 public:
  // Opens the terminal (the controlling one by default) and switches it to raw mode; why not
  // when there is no usable terminal. Only one can be open at a time.
  static Result<std::unique_ptr<TerminalDevice>, std::string> open(const char* path = "/dev/tty");
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void write(std::string_view bytes);
  // The bytes that arrive within `timeout` (0: only those already there).
  std::string read(Nanos timeout);
  TerminalSize size() const;
  // What the terminal's Backspace key sends.
  uint8_t eraseByte() const { return erase_; }
  // The terminal went away (hang-up); no key can come any more.
  bool closed() const { return closed_; }
  // A read also ends, with no bytes, once this descriptor is readable (the runner's stop
  // signals); -1 for none.
  void wakeOn(int fd) { wakeFd_ = fd; }
  // Puts the terminal back as it was; later calls do nothing.
  void restore();

 private:
  TerminalDevice(UniqueFd fd, uint8_t erase) : fd_(std::move(fd)), erase_(erase) {}
  UniqueFd fd_;
  uint8_t erase_;
  bool closed_ = false;
  int wakeFd_ = -1;
};

}  // namespace pc
