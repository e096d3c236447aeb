/*
 * Supplies keystrokes from a prepared list or from a descriptor's bytes. For the descriptor,
 * next() waits, reads a chunk and has the converter queue its keys, then hands them out one per
 * call. Converter state outlives each chunk, so sequences split between reads still work.
 */
#include "platform/host/key_sources.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/cp437.h"
#include "platform/host/keycodes.h"

namespace pc {

std::optional<KeyStroke> ScriptedKeys::next() {
  // Runs before the end check, so it also hears the request that finds no key left.
  if (waiting_) waiting_(pos_);
  if (pos_ >= keys_.size()) return std::nullopt;
  return keys_[pos_++];
}

void TextKeyConverter::feed(std::string_view bytes, std::deque<KeyStroke>& out) {
  pending_.append(bytes);
  size_t i = 0;
  while (i < pending_.size()) {
    uint8_t b = uint8_t(pending_[i]);
    if (b >= 0x80) {
      auto ch = decodeUtf8(std::string_view(pending_).substr(i));
      if (!ch) break;  // the rest of the character is still to come
      if (auto code = unicodeToCp437(ch->value))
        if (auto key = characterKeyStroke(*code)) out.push_back(*key);
      i += ch->length;
      lastWasCr_ = false;
      continue;
    }
    ++i;
    bool cr = b == '\r';
    // The flag outlasts the call: CR ending one chunk and LF opening the next give one Enter.
    if (b == '\n' && lastWasCr_) {
      lastWasCr_ = false;
      continue;
    }
    lastWasCr_ = cr;
    std::optional<KeyStroke> key;
    switch (b) {
      case '\r':
      case '\n': key = specialKeyStroke(SpecialKey::Enter); break;
      case '\t': key = specialKeyStroke(SpecialKey::Tab); break;
      case 0x1B: key = specialKeyStroke(SpecialKey::Esc); break;
      case 0x08:
      case 0x7F: key = specialKeyStroke(SpecialKey::Backspace); break;
      default:
        // 03h becomes Ctrl-C: 'a' + 3 - 1 is 'c'.
        if (b >= 0x01 && b <= 0x1A)
          key = modifiedCharacterKeyStroke(uint8_t('a' + b - 1), kModCtrl);
        else
          key = characterKeyStroke(b);
    }
    if (key) out.push_back(*key);
  }
  // Keeps only an unfinished UTF-8 character, for the next feed.
  pending_.erase(0, i);
}

bool StreamKeys::waitForInput() {
  std::fflush(stdout);  // what the program wrote shows before it waits, as a prompt does
  if (wakeFd_ < 0) return true;
  pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (true) {
    int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // Tested before the wake descriptor, so input wins when both are ready.
    if (n < 0 || p[0].revents) return true;  // the read tells what there is
    if (p[1].revents) return false;
  }
}

std::optional<KeyStroke> StreamKeys::next() {
  // Loops because a chunk may yield no key, such as half a character.
  while (keys_.empty() && !ended_) {
    if (!waitForInput()) return std::nullopt;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      converter_.finish();
      break;
    }
    converter_.feed(std::string_view(buf, size_t(n)), keys_);
  }
  if (keys_.empty()) return std::nullopt;
  KeyStroke k = keys_.front();
  keys_.pop_front();
  return k;
}

}  // namespace pc
