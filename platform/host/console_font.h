// A Linux console font (PSF version 1 or 2, gzip-compressed or plain) and its Unicode table:
// the bitmap glyphs that PNG pictures of the screen are drawn with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

// Debian's console-data ships the PC's own 8 by 16 font, in code page 437's order.
inline constexpr const char* kConsoleFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

struct ConsoleFont {
  int width = 0, height = 0;
  int rowBytes = 0;
  std::vector<uint8_t> bitmaps;               // glyph after glyph, row after row, leftmost pixel in bit 7
  std::unordered_map<char32_t, int> glyphOf;  // from the font's Unicode table

  int glyphCount() const { return height && rowBytes ? int(bitmaps.size() / size_t(height * rowBytes)) : 0; }
  bool pixel(int glyph, int x, int y) const {
    return bitmaps[size_t((glyph * height + y) * rowBytes + x / 8)] & (0x80 >> (x % 8));
  }
  // The glyph for a character: by the Unicode table, else nothing.
  std::optional<int> glyph(char32_t u) const {
    auto it = glyphOf.find(u);
    return it == glyphOf.end() ? std::nullopt : std::optional<int>(it->second);
  }
};

// Fails with a message when the file is missing or is not such a font.
std::optional<ConsoleFont> loadConsoleFont(const std::filesystem::path& file, std::string& error);

}  // namespace pc
