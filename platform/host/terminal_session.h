// The interactive PC on the terminal: keys typed on the terminal reach the keyboard, and the
// text screen is drawn at most about 60 times a second, from the machine's idle waits and from
// its instruction boundaries (so that a program that never idles is still shown), and at once
// when the program waits for its first key or for the one after a key it got.
#pragma once

#include <deque>

#include "platform/bios/bios.h"
#include "platform/host/renderer.h"
#include "platform/host/terminal_device.h"
#include "platform/host/terminal_keys.h"

namespace pc {

inline constexpr Nanos kFrameInterval = 16 * kMillisecond;
// How long a lone Esc waits for the rest of an escape sequence.
inline constexpr Nanos kEscapeTimeout = 50 * kMillisecond;

class TerminalSession : public KeySource, public TimedDevice {
 public:
  // Registers itself with the machine as a timed device; the caller sets it as the keyboard's
  // source.
  TerminalSession(Machine& m, TerminalDevice& tty);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // KeySource
  std::optional<KeyStroke> next() override;
  bool exhausted() const override;
  void wait(Nanos timeout) override;

  // TimedDevice: the next frame is due.
  Nanos nextEvent() const override { return nextFrame_; }
  void advance(Nanos now) override;

  // Draws the screen now, whatever the frame rate.
  void drawNow();
  // The last frame, then the terminal's cursor below what the screen shows, where the shell
  // goes on after the run.
  void finish();

 private:
  void take(std::string_view bytes);
  void drawIfDue();

  Machine& m_;
  TerminalDevice& tty_;
  Renderer renderer_;
  TerminalKeyDecoder decoder_;
  std::deque<KeyStroke> keys_;
  Nanos nextFrame_ = 0;
  Nanos lastInput_ = 0;
  bool showNextWait_ = true;  // the next wait for input draws at once
};

}  // namespace pc
