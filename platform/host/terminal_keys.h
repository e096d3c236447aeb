// Decodes the bytes a terminal sends for keys into BIOS key strokes: escape sequences for the
// cursor and function keys (both the ESC O and ESC [ forms, with xterm's modifier parameter),
// control characters for Ctrl-letters, UTF-8 for characters beyond ASCII. A lone Esc is only
// told from the start of a sequence by the pause after it, so the caller passes `timedOut`
// when no more bytes came within the short wait for the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hw/keyboard.h"

namespace pc {

class TerminalKeyDecoder {
 public:
  // `eraseByte` is what the terminal's Backspace sends (7Fh or 08h, its termios VERASE); the
  // other of the two is Ctrl-Backspace.
  explicit TerminalKeyDecoder(uint8_t eraseByte = 0x7F) : erase_(eraseByte) {}

  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next key, if the bytes so far make one. Sequences the PC has no key for are dropped.
  std::optional<KeyStroke> next(bool timedOut = false);
  // Bytes are waiting that may be the start of a longer sequence.
  bool incomplete() const { return !buffer_.empty(); }

 private:
  struct Step {
    size_t consumed = 0;  // 0: more bytes are needed
    std::optional<KeyStroke> key;
    bool noiseGoesOn = false;  // an over-long sequence was dropped before its final byte came
  };
  Step decodeOne(bool timedOut) const;
  Step decodeEscape(bool timedOut) const;
  Step decodeCsi(bool timedOut) const;
  Step decodeControl(uint8_t b) const;

  uint8_t erase_;
  std::string buffer_;
  // The rest of a dropped over-long sequence may still come in later reads: until its final
  // byte (or a pause), its parameter bytes are dropped too, however the reads split it.
  bool inNoise_ = false;
};

}  // namespace pc
