/*
 * Converts between the PC's bytes and Unicode through one table of 256 characters, indexed by the
 * byte; the way back searches that table, then a short list of look-alikes. The UTF-8 encoder and
 * decoder below it work on one character at a time, and the string conversions are loops over the
 * two layers. Nothing here keeps state, so a caller that gets its text in pieces has to hold an
 * unfinished character itself.
 */
#include "platform/host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pc {

namespace {

constexpr std::u32string_view kGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kGlyphs.size() == 256);

// Other Unicode characters that fonts use for the same glyphs.
constexpr std::pair<char32_t, uint8_t> kAliases[] = {
    {U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'ϕ', 0xED}, {U'∅', 0xED},
    {U'∈', 0xEE}, {U'ε', 0xEE}, {U'⋅', 0xFA}, {U'∎', 0xFE},
};

}  // namespace

char32_t cp437ToUnicode(uint8_t c) { return kGlyphs[c]; }

// ASCII maps to itself without a search. The result can be a byte below 20h, since those have
// glyphs too: U+263A gives 01h. The aliases come last, so they never override a character of the
// table.
std::optional<uint8_t> unicodeToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return uint8_t(u);
  if (u == 0x7F || u < 0x20) return std::nullopt;
  for (int i = 1; i < 256; ++i)
    if (i != 0x20 && kGlyphs[size_t(i)] == u) return uint8_t(i);
  for (auto [alias, code] : kAliases)
    if (alias == u) return code;
  return std::nullopt;
}

// Surrogates and values past U+10FFFF have no UTF-8 form and are written as U+FFFD. U+2502 takes
// the three-byte branch: E2h 94h 82h.
void appendUtf8(std::string& out, char32_t u) {
  if (u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) u = 0xFFFD;
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

std::optional<Utf8Char> decodeUtf8(std::string_view in) {
  if (in.empty()) return std::nullopt;
  auto b = [&](size_t i) { return uint8_t(in[i]); };
  uint8_t lead = b(0);
  if (lead < 0x80) return Utf8Char{lead, 1};
  // 80h-BFh continue a character and C0h-C1h could only start overlong forms, so neither can lead.
  // The test for E0h also lets F5h-FFh through, which the next line takes back.
  size_t len = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (lead >= 0xF5) len = 0;
  if (len == 0) return Utf8Char{0xFFFD, 1};
  // The mask strips the length bits: for C3h A9h it leaves 3, and 3 << 6 | 29h is E9h.
  char32_t value = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i >= in.size()) return std::nullopt;
    if ((b(i) & 0xC0) != 0x80) return Utf8Char{0xFFFD, 1};
    value = (value << 6) | (b(i) & 0x3F);
  }
  // The smallest value that needs each length; a lower one is an overlong form and counts as
  // malformed.
  constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMin[len] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return Utf8Char{0xFFFD, 1};
  return Utf8Char{value, len};
}

std::string cp437GlyphUtf8(uint8_t c) {
  std::string s;
  appendUtf8(s, cp437ToUnicode(c));
  return s;
}

std::string consoleTextToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    uint8_t c = uint8_t(ch);
    switch (c) {
      case '\r':
      case '\n':
      case '\t':
      case '\b':
      case '\a': out += ch; break;
      default: appendUtf8(out, cp437ToUnicode(c));
    }
  }
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    auto c = decodeUtf8(utf8);
    // An unfinished character can only be at the end, so one "?" stands for the whole rest.
    size_t used = c ? c->length : utf8.size();
    if (!c) {
      out += '?';
    } else if (c->value < 0x80) {
      out += char(c->value);
    } else {
      auto b = unicodeToCp437(c->value);
      out += b ? char(*b) : '?';
    }
    utf8.remove_prefix(used);
  }
  return out;
}

}  // namespace pc
