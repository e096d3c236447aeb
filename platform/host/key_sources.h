// Key sources of runs that are not interactive: the keys of --keys, and bytes read from a
// standard input that is a pipe or a file.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hw/keyboard.h"

namespace pc {

class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::vector<KeyStroke> keys) : keys_(std::move(keys)) {}
  std::optional<KeyStroke> next() override;
  bool exhausted() const override { return pos_ >= keys_.size(); }

 private:
  std::vector<KeyStroke> keys_;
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
// still in a run that is not interactive, so nothing is missed while it waits.
class StreamKeys : public KeySource {
 public:
  explicit StreamKeys(int fd) : fd_(fd) {}
  std::optional<KeyStroke> next() override;
  bool exhausted() const override { return ended_ && keys_.empty(); }

 private:
  int fd_;
  bool ended_ = false;
  TextKeyConverter converter_;
  std::deque<KeyStroke> keys_;
};

}  // namespace pc
