/*
 * Parses the key notation from left to right into a list of key strokes. At each position it takes
 * a brace token, a line end or tab, or one UTF-8 character, which has to exist in code page 437
 * and be typeable. Brace tokens lose their modifier prefixes first, and the rest is looked up as a
 * special key, then as a single character with Ctrl or Alt. The first error ends the parse with a
 * message, and the keys found before it stay in the result.
 */
#include "platform/host/keynotation.h"

#include "platform/host/cp437.h"
#include "platform/host/keycodes.h"

namespace pc {

// The names and prefixes listed here have to agree with what specialKeyByName and takeModifiers
// accept.
const char* const kKeyNotationHelp =
    "Key notation (--keys): characters type themselves; special keys go in braces:\n"
    "  {Enter} {Esc} {Tab} {S-Tab} {BS} {Up} {Down} {Left} {Right} {PgUp} {PgDn}\n"
    "  {Home} {End} {Ins} {Del} {F1}...{F12}\n"
    "  with S- (Shift), C- (Ctrl) or A- (Alt) in front: {C-Left} {C-Right} {C-BS}\n"
    "  {C-Enter} {S-F1}; {C-A}...{C-Z} and {A-A}...{A-Z} for letters with Ctrl or Alt.\n"
    "  {{ types a '{'. A newline types Enter, a tab Tab.\n";

namespace {

// "C-Left" -> modifiers and the rest.
unsigned takeModifiers(std::string_view& name) {
  unsigned mods = 0;
  // At least one character is left as the key, so "C--" is Ctrl with "-". A repeated prefix stops
  // the loop: "S-S-Tab" leaves "S-Tab", which no key is called, and the token is reported as
  // unknown.
  while (name.size() > 2 && name[1] == '-') {
    char m = name[0];
    unsigned bit = (m == 'S' || m == 's')   ? kModShift
                   : (m == 'C' || m == 'c') ? kModCtrl
                   : (m == 'A' || m == 'a') ? kModAlt
                                            : 0;
    if (bit == 0 || (mods & bit)) break;
    mods |= bit;
    name.remove_prefix(2);
  }
  return mods;
}

std::optional<KeyStroke> namedKey(std::string_view name) {
  unsigned mods = takeModifiers(name);
  if (auto special = specialKeyByName(name)) return specialKeyStroke(*special, mods);
  // A lone character without Ctrl or Alt is refused, so {a} and {S-a} are errors: such characters
  // are typed without braces.
  if (name.size() == 1 && mods != 0 && mods != kModShift) return modifiedCharacterKeyStroke(uint8_t(name[0]), mods);
  return std::nullopt;
}

}  // namespace

KeyParse parseKeyNotation(std::string_view text) {
  KeyParse result;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        result.keys.push_back(*characterKeyStroke('{'));
        i += 2;
        continue;
      }
      size_t close = text.find('}', i + 1);
      size_t open = text.find('{', i + 1);
      // Another "{" before the "}" means that the first was never closed: "{Up{Down}" reports
      // "{Up". When there is no other "{", open is npos, which is larger than any position of a
      // "}".
      if (close == std::string_view::npos || open < close) {
        std::string_view rest = text.substr(i, std::min(open, text.size()) - i);
        result.error = "unclosed brace in the keys: \"" + std::string(rest) + "\"";
        return result;
      }
      std::string_view token = text.substr(i, close - i + 1);
      auto key = namedKey(token.substr(1, token.size() - 2));
      if (!key) {
        result.error = "unknown key " + std::string(token) + " in the keys";
        return result;
      }
      result.keys.push_back(*key);
      i = close + 1;
      continue;
    }
    if (c == '\n' || c == '\r') {
      result.keys.push_back(*specialKeyStroke(SpecialKey::Enter));
      ++i;
      continue;
    }
    if (c == '\t') {
      result.keys.push_back(*specialKeyStroke(SpecialKey::Tab));
      ++i;
      continue;
    }
    auto ch = decodeUtf8(text.substr(i));
    auto code = ch ? unicodeToCp437(ch->value) : std::nullopt;
    auto key = code ? characterKeyStroke(*code) : std::nullopt;
    // A character cut off at the end of the text has no length, so the message quotes all that is
    // left.
    size_t len = ch ? ch->length : text.size() - i;
    if (!key) {
      result.error = "cannot type \"" + std::string(text.substr(i, len)) + "\" (not a character of code page 437)";
      return result;
    }
    result.keys.push_back(*key);
    i += len;
  }
  return result;
}

}  // namespace pc
