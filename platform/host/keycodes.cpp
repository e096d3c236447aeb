/*
 * Builds key strokes from two constant tables: one gives each special key its four key words, the
 * other gives each ASCII character its scan code and Shift state. The character table is computed
 * at compile time from the rows of the keyboard. The functions pick or assemble a word and add the
 * shift flags that go with it; an empty result means the combination makes no key, and callers
 * have to check for it.
 */
#include "platform/host/keycodes.h"

#include <array>
#include <cctype>

namespace pc {

namespace {

struct SpecialKeyWords {
  SpecialKey key;
  const char* name;
  uint16_t plain, shift, ctrl, alt;  // 0: no such combination
};

// The high byte is the scan code and the low byte the character, 0 for keys that have none. Both
// the lookup by key and the lookup by name search this table, so a new SpecialKey needs a row
// here.
constexpr SpecialKeyWords kSpecial[] = {
    {SpecialKey::Enter, "Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SpecialKey::Esc, "Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {SpecialKey::Tab, "Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SpecialKey::Backspace, "BS", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SpecialKey::Up, "Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {SpecialKey::Down, "Down", 0x5000, 0x5000, 0x9100, 0xA000},
    {SpecialKey::Left, "Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SpecialKey::Right, "Right", 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SpecialKey::PgUp, "PgUp", 0x4900, 0x4900, 0x8400, 0x9900},
    {SpecialKey::PgDn, "PgDn", 0x5100, 0x5100, 0x7600, 0xA100},
    {SpecialKey::Home, "Home", 0x4700, 0x4700, 0x7700, 0x9700},
    {SpecialKey::End, "End", 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SpecialKey::Ins, "Ins", 0x5200, 0x5200, 0x9200, 0xA200},
    {SpecialKey::Del, "Del", 0x5300, 0x5300, 0x9300, 0xA300},
    {SpecialKey::F1, "F1", 0x3B00, 0x5400, 0x5E00, 0x6800},
    {SpecialKey::F2, "F2", 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SpecialKey::F3, "F3", 0x3D00, 0x5600, 0x6000, 0x6A00},
    {SpecialKey::F4, "F4", 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SpecialKey::F5, "F5", 0x3F00, 0x5800, 0x6200, 0x6C00},
    {SpecialKey::F6, "F6", 0x4000, 0x5900, 0x6300, 0x6D00},
    {SpecialKey::F7, "F7", 0x4100, 0x5A00, 0x6400, 0x6E00},
    {SpecialKey::F8, "F8", 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SpecialKey::F9, "F9", 0x4300, 0x5C00, 0x6600, 0x7000},
    {SpecialKey::F10, "F10", 0x4400, 0x5D00, 0x6700, 0x7100},
    {SpecialKey::F11, "F11", 0x8500, 0x8700, 0x8900, 0x8B00},
    {SpecialKey::F12, "F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
};

// US layout: the scan code of each printable ASCII character (20h-7Eh) and whether it needs
// Shift.
struct CharKey {
  uint8_t scan;
  bool shift;
};

constexpr std::array<CharKey, 128> makeCharKeys() {
  std::array<CharKey, 128> t{};
  // Keys next to each other in a row have consecutive scan codes, so the position in the string
  // gives the code: "e" is third in the row from 10h and gets 12h, as does "E" with Shift. The two
  // strings must have the same length and order.
  auto row = [&](const char* plain, const char* shifted, uint8_t firstScan) {
    for (uint8_t i = 0; plain[i]; ++i) {
      t[uint8_t(plain[i])] = {uint8_t(firstScan + i), false};
      t[uint8_t(shifted[i])] = {uint8_t(firstScan + i), true};
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
  t[uint8_t(' ')] = {0x39, false};
  return t;
}
constexpr auto kCharKeys = makeCharKeys();

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values, hence the casts to unsigned char.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

uint16_t shiftFlags(unsigned modifiers) {
  uint16_t f = 0;
  if (modifiers & kModShift) f |= kFlagLeftShift;
  if (modifiers & kModCtrl) f |= kFlagCtrl;
  if (modifiers & kModAlt) f |= kFlagAlt;
  return f;
}

}  // namespace

// One word is chosen even when two modifiers are held: Ctrl wins over Shift. Ctrl with Shift and
// F1 gives 5E00h, while the flags still show both keys. Ctrl together with Alt gives nothing.
std::optional<KeyStroke> specialKeyStroke(SpecialKey key, unsigned modifiers) {
  for (const auto& s : kSpecial) {
    if (s.key != key) continue;
    uint16_t word = s.plain;
    if (modifiers & kModAlt)
      word = s.alt;
    else if (modifiers & kModCtrl)
      word = s.ctrl;
    else if (modifiers & kModShift)
      word = s.shift;
    if ((modifiers & kModCtrl) && (modifiers & kModAlt)) return std::nullopt;
    return KeyStroke{word, shiftFlags(modifiers)};
  }
  return std::nullopt;
}

std::optional<SpecialKey> specialKeyByName(std::string_view name) {
  for (const auto& s : kSpecial)
    if (sameName(name, s.name)) return s.key;
  return std::nullopt;
}

std::optional<KeyStroke> characterKeyStroke(uint8_t ch) {
  if (ch >= 0x80) return KeyStroke{ch, 0};
  if (ch < 0x20 || ch >= 0x7F) return std::nullopt;
  // "a" gives 1E61h without flags, "A" 1E41h with the left Shift flag.
  CharKey k = kCharKeys[ch];
  return KeyStroke{uint16_t(k.scan << 8 | ch), k.shift ? kFlagLeftShift : uint16_t(0)};
}

// Without Ctrl or Alt this is plain typing, and the case of ch counts. With either of them the
// case is ignored and Shift is dropped from the flags. Ctrl takes letters only, Alt letters and
// digits.
std::optional<KeyStroke> modifiedCharacterKeyStroke(uint8_t ch, unsigned modifiers) {
  if (modifiers == 0 || modifiers == kModShift) return characterKeyStroke(ch);
  if ((modifiers & kModCtrl) && (modifiers & kModAlt)) return std::nullopt;
  uint8_t lower = uint8_t(std::tolower(ch));
  bool letter = lower >= 'a' && lower <= 'z';
  bool digit = ch >= '0' && ch <= '9';
  if (!letter && !digit) return std::nullopt;
  // The table has an entry for both cases of a letter with the same scan code, so the lower case
  // one will do.
  uint8_t scan = kCharKeys[lower].scan;
  uint16_t flags = shiftFlags(modifiers & ~kModShift);
  if (modifiers & kModAlt) {
    // Alt with the top row's digits has scan codes 78h-81h of their own.
    if (digit) scan = uint8_t(0x78 + (ch == '0' ? 9 : ch - '1'));
    return KeyStroke{uint16_t(scan << 8), flags};
  }
  // The control character is the letter's place in the alphabet: Ctrl-C is 2Eh << 8 | 3, or 2E03h.
  if (!letter) return std::nullopt;
  return KeyStroke{uint16_t(scan << 8 | (lower - 'a' + 1)), flags};
}

}  // namespace pc
