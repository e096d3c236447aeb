// Key sources of runs that are not interactive: the keys of --keys, and bytes read from a
// standard input that is a pipe or a file.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hw/keyboard.h"

namespace pc {

// The keys of --keys. `waiting` (when given) hears each time the keyboard asks for the next
// key, that is when the program waits for one: the number of keys typed so far.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::vector<KeyStroke> keys, std::function<void(size_t typed)> waiting = {})
      : keys_(std::move(keys)), waiting_(std::move(waiting)) {}
  std::optional<KeyStroke> next() override;
  bool exhausted() const override { return pos_ >= keys_.size(); }

 private:
  std::vector<KeyStroke> keys_;
  std::function<void(size_t)> waiting_;
  size_t pos_ = 0;
};

// Text bytes as typed keys: LF, CR or CR LF is Enter, TAB Tab, ESC Esc, BS and DEL Backspace,
// other control bytes Ctrl-letters, printable ASCII with its scan code, UTF-8 characters that
// code page 437 has with scan code 0. Bytes that make no key are skipped.
class TextKeyConverter {
 public:
  void feed(std::string_view bytes, std::deque<KeyStroke>& out);
  // The input has ended: an unfinished UTF-8 character is dropped.
  void finish() { pending_.clear(); }

 private:
  std::string pending_;
  bool lastWasCr_ = false;
};

// Reads a file descriptor (standard input) when a key is wanted. The read blocks: time stands
// still in a run that is not interactive, so nothing is missed while it waits. It gives up
// waiting, with no key, once `wakeFd` (the runner's stop signals) is readable.
class StreamKeys : public KeySource {
 public:
  explicit StreamKeys(int fd, int wakeFd = -1) : fd_(fd), wakeFd_(wakeFd) {}
  std::optional<KeyStroke> next() override;
  bool exhausted() const override { return ended_ && keys_.empty(); }

 private:
  // Blocks until `fd_` has bytes or has ended; false when woken instead.
  bool waitForInput();

  int fd_, wakeFd_;
  bool ended_ = false;
  TextKeyConverter converter_;
  std::deque<KeyStroke> keys_;
};

}  // namespace pc
