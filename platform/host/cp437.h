// Code page 437, the PC's character set, and its conversion to Unicode text for the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character shown for a byte of video memory; the control range 00h-1Fh and 7Fh
// are the PC's glyphs (01h is ☺, 10h is ►), 00h is a blank.
char32_t cp437ToUnicode(uint8_t c);
// The code page 437 byte for a Unicode character, if the code page has it. 00h is not
// returned for U+0000, nor control bytes for U+0001-U+001F: those come from the glyphs.
std::optional<uint8_t> unicodeToCp437(char32_t u);

void appendUtf8(std::string& out, char32_t u);
// One UTF-8 character at the front of `in`: the character and the bytes it takes, or
// nothing when `in` holds only the start of one. Malformed bytes are taken one at a time as
// U+FFFD.
struct Utf8Char {
  char32_t value;
  size_t length;
};
std::optional<Utf8Char> decodeUtf8(std::string_view in);

// A glyph of video memory as UTF-8.
std::string cp437GlyphUtf8(uint8_t c);

// Console text: CR, LF, TAB, BS and BEL keep their control meaning, every other byte becomes
// its glyph.
std::string consoleTextToUtf8(std::string_view cp437);

// Host text (UTF-8, a command line) in code page 437: characters the code page lacks, and
// malformed bytes, become "?".
std::string utf8ToCp437(std::string_view utf8);

}  // namespace pc
