#include "platform/host/terminal_session.h"

#include <algorithm>
#include <string>

namespace pc {

TerminalSession::TerminalSession(Machine& m, TerminalDevice& tty)
    : m_(m), tty_(tty), renderer_([&tty](std::string_view bytes) { tty.write(bytes); }), decoder_(tty.eraseByte()) {
  nextFrame_ = m_.clock().now() + kFrameInterval;  // the start's blank screen is not worth a frame
  m_.addTimedDevice(this);
}

TerminalSession::~TerminalSession() { m_.removeTimedDevice(this); }

void TerminalSession::take(std::string_view bytes) {
  if (!bytes.empty()) {
    decoder_.feed(bytes);
    lastInput_ = m_.clock().now();
  }
  bool timedOut = m_.clock().now() - lastInput_ >= kEscapeTimeout;
  while (auto key = decoder_.next(timedOut)) keys_.push_back(*key);
}

std::optional<KeyStroke> TerminalSession::next() {
  if (keys_.empty()) take(tty_.read(0));
  if (keys_.empty()) return std::nullopt;
  KeyStroke k = keys_.front();
  keys_.pop_front();
  showNextWait_ = true;
  return k;
}

bool TerminalSession::exhausted() const { return tty_.closed() && keys_.empty(); }

void TerminalSession::wait(Nanos timeout) {
  // Keys already decoded wait until the keyboard can take them; that happens only after the
  // program has read its keys, and it offers them before it waits again. A program that waits
  // for the first time, or for the first time since it got a key, has drawn what it wanted
  // the user to see: that is shown at once, whatever the frame interval.
  if (showNextWait_) {
    showNextWait_ = false;
    drawNow();
  }
  drawIfDue();
  m_.clock().sync();
  Nanos now = m_.clock().now();
  Nanos limit = std::min(timeout, std::max<Nanos>(0, nextFrame_ - now));
  if (decoder_.incomplete()) limit = std::min(limit, std::max<Nanos>(0, lastInput_ + kEscapeTimeout - now));
  std::string bytes = tty_.read(std::max<Nanos>(limit, kMillisecond));
  m_.clock().sync();
  take(bytes);
  drawIfDue();
}

void TerminalSession::advance(Nanos) { drawIfDue(); }

void TerminalSession::drawIfDue() {
  if (m_.clock().now() >= nextFrame_) drawNow();
}

void TerminalSession::finish() {
  TextScreen screen = readTextScreen(m_.mem());
  renderer_.draw(screen, tty_.size());
  int text = 0;  // rows down to the last one that holds text
  for (int y = 0; y < screen.rows; ++y)
    for (int x = 0; x < screen.columns; ++x)
      if ((screen.cell(x, y) & 0xFF) != 0x20 && (screen.cell(x, y) & 0xFF) != 0) text = y + 1;
  int limit = std::min(screen.rows, tty_.size().rows);
  if (!screen.cursorHidden && screen.cursorY + 1 > text) {
    // The DOS cursor stands on an empty row below the text (after a line end): the host's
    // prompt goes there.
    tty_.write("\x1b[0m\x1b[" + std::to_string(std::clamp(screen.cursorY + 1, 1, limit)) + ";1H");
  } else {
    tty_.write("\x1b[0m\x1b[" + std::to_string(std::clamp(text, 1, limit)) + ";1H\r\n");
  }
  renderer_.forget();
}

void TerminalSession::drawNow() {
  renderer_.draw(readTextScreen(m_.mem()), tty_.size());
  nextFrame_ = m_.clock().now() + kFrameInterval;
}

}  // namespace pc
