/*
 * Turns the bytes in buffer_ into BIOS key strokes, one step at a time from the front. next() asks
 * decodeOne() for a Step, and the first byte selects the control, ASCII, UTF-8 or escape decoder.
 * The decoders are const and only report how many bytes to drop and which key, if any, those bytes
 * made; next() alone erases bytes and changes inNoise_. A Step that consumes nothing means the
 * bytes stay until more are fed or the caller reports a pause. Callers feed first, then call
 * next() until it returns nothing.
 */
#include "platform/host/terminal_keys.h"

#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/keycodes.h"

namespace pc {

namespace {

// The count includes ESC and [, so a key's final byte must be among the first 32 bytes.
constexpr size_t kMaxSequence = 32;  // longer "sequences" are noise, not keys

// Takes in the intermediate bytes 20h-2Fh too, so a run of these reaches right up to the final
// byte.
bool isParameterByte(char c) { return uint8_t(c) >= 0x20 && uint8_t(c) <= 0x3F; }
bool isFinalByte(char c) { return uint8_t(c) >= 0x40 && uint8_t(c) <= 0x7E; }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
unsigned xtermModifiers(int param) {
  // A missing parameter arrives as -1 and 1 means no modifier. Example: 6 gives bits 5, Shift and
  // Ctrl.
  if (param < 2) return 0;
  int bits = param - 1;
  return ((bits & 1) ? kModShift : 0) | ((bits & 2) ? kModAlt : 0) | ((bits & 4) ? kModCtrl : 0);
}

// The numbering has gaps at 16 and 22, so F6 is 17 and F11 is 23; a formula over the whole range
// would be off.
std::optional<SpecialKey> tildeKey(int code) {
  switch (code) {
    case 1:
    case 7: return SpecialKey::Home;
    case 2: return SpecialKey::Ins;
    case 3: return SpecialKey::Del;
    case 4:
    case 8: return SpecialKey::End;
    case 5: return SpecialKey::PgUp;
    case 6: return SpecialKey::PgDn;
    case 11: return SpecialKey::F1;
    case 12: return SpecialKey::F2;
    case 13: return SpecialKey::F3;
    case 14: return SpecialKey::F4;
    case 15: return SpecialKey::F5;
    case 17: return SpecialKey::F6;
    case 18: return SpecialKey::F7;
    case 19: return SpecialKey::F8;
    case 20: return SpecialKey::F9;
    case 21: return SpecialKey::F10;
    case 23: return SpecialKey::F11;
    case 24: return SpecialKey::F12;
    default: return std::nullopt;
  }
}

// Shared by the ESC O and ESC [ forms, so a letter added here is accepted in both.
std::optional<SpecialKey> finalKey(char f) {
  switch (f) {
    case 'A': return SpecialKey::Up;
    case 'B': return SpecialKey::Down;
    case 'C': return SpecialKey::Right;
    case 'D': return SpecialKey::Left;
    case 'H': return SpecialKey::Home;
    case 'F': return SpecialKey::End;
    case 'P': return SpecialKey::F1;
    case 'Q': return SpecialKey::F2;
    case 'R': return SpecialKey::F3;
    case 'S': return SpecialKey::F4;
    case 'M': return SpecialKey::Enter;
    default: return std::nullopt;
  }
}

// A key given by its character code and modifiers (xterm's modifyOtherKeys, the kitty form).
std::optional<KeyStroke> codeKey(int code, unsigned mods) {
  // Both 8 and 127 are plain Backspace here whatever erase_ is, because the modifiers come
  // separately. A missing code (-1) makes no key.
  switch (code) {
    case 13: return specialKeyStroke(SpecialKey::Enter, mods);
    case 9: return specialKeyStroke(SpecialKey::Tab, mods);
    case 27: return specialKeyStroke(SpecialKey::Esc, mods);
    case 8:
    case 127: return specialKeyStroke(SpecialKey::Backspace, mods);
    default:
      if (code >= 0x20 && code < 0x7F) return modifiedCharacterKeyStroke(uint8_t(code), mods);
      return std::nullopt;
  }
}

}  // namespace

std::optional<KeyStroke> TerminalKeyDecoder::next(bool timedOut) {
  // Still inside a dropped sequence: its remaining parameter bytes go first, or they would be
  // decoded as typed characters. A byte that cannot end the sequence is kept, since it starts
  // something new.
  if (inNoise_) {
    size_t i = 0;
    while (i < buffer_.size() && isParameterByte(buffer_[i])) ++i;
    if (i < buffer_.size()) {
      inNoise_ = false;
      if (isFinalByte(buffer_[i])) ++i;
    }
    buffer_.erase(0, i);
    // After a pause the next byte is a fresh key, even if it is a digit.
    if (timedOut) inNoise_ = false;
  }
  // Loops because a step may drop bytes without making a key; stopping there would leave a key
  // behind them unread.
  while (!buffer_.empty()) {
    Step s = decodeOne(timedOut);
    if (s.consumed == 0) return std::nullopt;
    buffer_.erase(0, s.consumed);
    inNoise_ = s.noiseGoesOn && !timedOut;
    if (s.key) return s.key;
  }
  return std::nullopt;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::decodeOne(bool timedOut) const {
  uint8_t b = uint8_t(buffer_[0]);
  if (b == 0x1B) return decodeEscape(timedOut);
  if (b < 0x20 || b == 0x7F) return decodeControl(b);
  if (b < 0x80) return {1, characterKeyStroke(b)};
  auto ch = decodeUtf8(buffer_);
  // No whole character yet: the bytes wait, and after a pause the whole buffer is given up so that
  // it cannot block later keys.
  if (!ch) return {timedOut ? buffer_.size() : 0, std::nullopt};
  auto code = unicodeToCp437(ch->value);
  return {ch->length, code ? characterKeyStroke(*code) : std::nullopt};
}

TerminalKeyDecoder::Step TerminalKeyDecoder::decodeControl(uint8_t b) const {
  // Enter and Tab send the same bytes as Ctrl-M and Ctrl-I; the named keys win here.
  switch (b) {
    case 0x0D: return {1, specialKeyStroke(SpecialKey::Enter)};
    case 0x0A: return {1, specialKeyStroke(SpecialKey::Enter, kModCtrl)};
    case 0x09: return {1, specialKeyStroke(SpecialKey::Tab)};
    case 0x00: return {1, KeyStroke{0x0300, kFlagCtrl}};
    case 0x1C: return {1, KeyStroke{0x2B1C, kFlagCtrl}};
    case 0x1D: return {1, KeyStroke{0x1B1D, kFlagCtrl}};
    case 0x1E: return {1, KeyStroke{0x071E, kFlagCtrl}};
    case 0x1F: return {1, KeyStroke{0x0C1F, kFlagCtrl}};
    default: break;
  }
  // Must come before the letter rule, which would turn 08h into Ctrl-H.
  if (b == 0x08 || b == 0x7F) return {1, specialKeyStroke(SpecialKey::Backspace, b == erase_ ? 0 : kModCtrl)};
  // 01h becomes 'a' and 1Ah becomes 'z'; 1Bh never gets here because decodeOne() sends it to
  // decodeEscape().
  return {1, modifiedCharacterKeyStroke(uint8_t('a' + b - 1), kModCtrl)};
}

TerminalKeyDecoder::Step TerminalKeyDecoder::decodeEscape(bool timedOut) const {
  Step lone{1, specialKeyStroke(SpecialKey::Esc)};
  if (buffer_.size() < 2) return timedOut ? lone : Step{};
  uint8_t b1 = uint8_t(buffer_[1]);
  if (b1 == '[') return decodeCsi(timedOut);
  if (b1 == 'O') {
    // After a pause only the Esc is consumed; the O stays in the buffer and comes out as the next
    // key.
    if (buffer_.size() < 3) return timedOut ? lone : Step{};
    auto key = finalKey(buffer_[2]);
    return {3, key ? specialKeyStroke(*key) : std::nullopt};
  }
  // Esc followed by a key is how terminals send it with Alt held.
  if (b1 == 0x7F || b1 == 0x08) return {2, specialKeyStroke(SpecialKey::Backspace, kModAlt)};
  if (b1 == 0x0D) return {2, specialKeyStroke(SpecialKey::Enter, kModAlt)};
  if (b1 > 0x20 && b1 < 0x7F)
    if (auto alt = modifiedCharacterKeyStroke(b1, kModAlt)) return {2, alt};
  // Takes the Esc alone and leaves the second byte. Of two Esc bytes, the second then starts its
  // own step.
  return lone;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::decodeCsi(bool timedOut) const {
  Step lone{1, specialKeyStroke(SpecialKey::Esc)};
  size_t i = 2;
  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (buffer_.size() > 2 && buffer_[2] == '[') {
    if (buffer_.size() < 4) return timedOut ? lone : Step{};
    char c = buffer_[3];
    // Relies on F1 to F5 having consecutive values in SpecialKey.
    if (c >= 'A' && c <= 'E') return {4, specialKeyStroke(SpecialKey(int(SpecialKey::F1) + (c - 'A')))};
    return {4, std::nullopt};
  }
  std::vector<int> params;
  // -1 marks a parameter that was left out, which keeps it apart from a written 0 and keeps the
  // later ones in position.
  int value = -1;
  for (;; ++i) {
    if (i >= buffer_.size()) return timedOut ? lone : Step{};
    if (i >= kMaxSequence) {
      // Noise, not a key: skip it up to and including its final byte.
      while (i < buffer_.size() && isParameterByte(buffer_[i])) ++i;
      if (i == buffer_.size()) return {i, std::nullopt, true};
      return {isFinalByte(buffer_[i]) ? i + 1 : i, std::nullopt};
    }
    uint8_t c = uint8_t(buffer_[i]);
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The cap keeps endless digits from overflowing: the next step reaches at most 999999 before
      // it is capped again.
      if (value > 99999) value = 99999;
      continue;
    }
    if (c == ';' || c == ':') {
      params.push_back(value);
      value = -1;
      continue;
    }
    if (c >= 0x20 && c <= 0x3F) continue;                // other parameter and intermediate bytes
    // Byte i is not consumed, so an ESC that interrupts a sequence starts the next one.
    if (c < 0x40 || c > 0x7E) return {i, std::nullopt};  // broken off: drop what came so far
    break;
  }
  params.push_back(value);
  char final = buffer_[i];
  size_t length = i + 1;
  auto param = [&](size_t n) { return n < params.size() ? params[n] : -1; };
  unsigned mods = xtermModifiers(param(1));
  switch (final) {
    case 'Z': return {length, specialKeyStroke(SpecialKey::Tab, kModShift | mods)};
    case '~':
      // Here the key code is third: ESC [ 27 ; 5 ; 13 ~ has modifier 5 (Ctrl) and code 13, so it
      // is Ctrl-Enter.
      if (param(0) == 27) return {length, codeKey(param(2), xtermModifiers(param(1)))};
      if (auto key = tildeKey(param(0))) return {length, specialKeyStroke(*key, mods)};
      return {length, std::nullopt};
    case 'u': return {length, codeKey(param(0), mods)};
    default:
      // ESC [ 1 ; 5 C ends here as Ctrl-Right; the first parameter is not looked at.
      if (auto key = finalKey(final)) return {length, specialKeyStroke(*key, mods)};
      return {length, std::nullopt};
  }
}

}  // namespace pc
