// Pictures of the text screen: the line characters drawn as the PC's font draws them, SVG text
// and shapes in the screen's colours, PNG pixels from the console font.
#include "platform/host/screen_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "platform/host/box_glyphs.h"
#include "platform/host/console_font.h"
#include "platform/host/cp437.h"

namespace pc {
namespace {

TextScreen blankPicture(int columns = 80, int rows = 25) {
  TextScreen s;
  s.columns = columns;
  s.rows = rows;
  s.cells.assign(size_t(columns) * size_t(rows), 0x0720);
  s.cursorHidden = true;
  return s;
}

void put(TextScreen& s, int x, int y, std::string_view cp437, uint8_t attr) {
  for (size_t i = 0; i < cp437.size(); ++i)
    s.cells[size_t(y) * size_t(s.columns) + size_t(x) + i] = uint16_t(uint8_t(cp437[i]) | attr << 8);
}

ConsoleFont pcFont() {
  std::string error;
  auto font = loadConsoleFont(kConsoleFontPath, error);
  EXPECT_TRUE(font) << error;
  return font ? *font : ConsoleFont{};
}

// A PSF 2 font of two 10-pixel-wide glyphs: glyph 1 is "A" and "Ä", glyph 0 is "?".
TEST(ConsoleFonts, Psf2GlyphsAndTheirUnicodeTableAndFilesThatAreNoFont) {
  auto dir = std::filesystem::temp_directory_path() / ("psf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string psf;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) psf.push_back(char(v >> (8 * i)));
  };
  le32(0x864AB572);
  for (uint32_t v : {0u, 32u, 1u, 2u, 2u * 3u, 3u, 10u}) le32(v);  // version, header, flags, count, bytes, h, w
  psf += std::string(6, '\0');                                     // glyph 0: empty
  psf += std::string("\xFF\xC0\x00\x00\x80\x40", 6);               // glyph 1: a top row of 10, two dots
  psf +=
      "?\xFF"
      "A\xC3\x84\xFE"
      "A\xCC\x88\xFF";  // Ä also as a sequence
  std::ofstream(dir / "two.psf", std::ios::binary) << psf;
  std::ofstream(dir / "text.psf") << "not a font";

  std::string error;
  auto font = loadConsoleFont(dir / "two.psf", error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->width, 10);
  EXPECT_EQ(font->height, 3);
  EXPECT_EQ(font->glyphCount(), 2);
  EXPECT_EQ(font->glyph(U'?'), 0);
  EXPECT_EQ(font->glyph(U'A'), 1);
  EXPECT_EQ(font->glyph(U'\u00C4'), 1);
  EXPECT_EQ(font->glyph(U'\u0308'), std::nullopt) << "a sequence's characters are not glyphs of their own";
  EXPECT_TRUE(font->pixel(1, 9, 0));
  EXPECT_FALSE(font->pixel(1, 1, 1));
  EXPECT_TRUE(font->pixel(1, 0, 2) && font->pixel(1, 9, 2));

  EXPECT_FALSE(loadConsoleFont(dir / "text.psf", error));
  EXPECT_NE(error.find("is not a console font"), std::string::npos) << error;
  EXPECT_FALSE(loadConsoleFont(dir / "missing.psf", error));
  EXPECT_NE(error.find("cannot read the console font"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

// Every line and block character, rasterised from its shapes, is the PC font's glyph in its
// eight columns (the shades are patterns there and a coverage here).
TEST(BoxGlyphs, LineAndBlockCharactersAreThePcFontsGlyphs) {
  ConsoleFont font = pcFont();
  ASSERT_EQ(font.height, 16);
  for (int c = 0xB3; c <= 0xDF; ++c) {
    auto glyph = font.glyph(cp437ToUnicode(uint8_t(c)));
    ASSERT_TRUE(glyph) << std::hex << c;
    std::string drawn, expected;
    bool cells[16][9] = {};
    for (const GlyphRect& r : boxGlyph(uint8_t(c)))
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) cells[y][x] = true;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        drawn += cells[y][x] ? '#' : '.';
        expected += font.pixel(*glyph, x, y) ? '#' : '.';
      }
      drawn += '\n';
      expected += '\n';
    }
    EXPECT_EQ(drawn, expected) << "character " << std::hex << c;
  }
  EXPECT_EQ(boxGlyph(0xB1).size(), 1u);
  EXPECT_EQ(boxGlyph(0xB1)[0].coverage, 50);
  EXPECT_TRUE(boxGlyph('A').empty());
  EXPECT_TRUE(boxGlyph(0xE0).empty());
}

TEST(ScreenSvg, TextRunsInTheirColoursWithBackgroundsAndLineShapes) {
  TextScreen s = blankPicture();
  put(s, 0, 0, "\xDA\xC4\xBF", 0x1F);  // ┌─┐ white on blue
  put(s, 3, 0, "A&<b>", 0x1E);         // yellow on blue, escaped
  put(s, 10, 1, "\x10 \x1E", 0x4F);    // ► ▲ white on red
  put(s, 0, 2, "\xB1", 0x07);          // ▒
  s.cursorHidden = false;
  s.cursorShape = 0x0607;  // an underline in the last two rows of the cell
  s.cursorX = 2;
  s.cursorY = 3;
  std::string svg = screenSvg(s);
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"400\""));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  // Each character on its cell, in groups by colour.
  EXPECT_NE(svg.find("<g fill=\"#FFFF55\">\n<text x=\"31\" y=\"12\">A</text><text x=\"40\" y=\"12\">&amp;</text>"
                     "<text x=\"49\" y=\"12\">&lt;</text><text x=\"58\" y=\"12\">b</text>"
                     "<text x=\"67\" y=\"12\">&gt;</text>\n</g>"),
            std::string::npos)
      << svg;
  EXPECT_NE(
      svg.find("<g fill=\"#FFFFFF\">\n<text x=\"94\" y=\"28\">\u25BA</text><text x=\"112\" y=\"28\">\u25B2</text>"),
      std::string::npos);
  // Row 0: blue under the eight cells, then black; row 1 red under its three cells.
  EXPECT_NE(svg.find("<path fill=\"#0000AA\" d=\"M0 0h72v16h-72z"), std::string::npos);
  EXPECT_NE(svg.find("M90 16h27v16h-27z"), std::string::npos);
  // ┌ is a line from the centre to the right edge and one down; ─'s two arms meet in its
  // middle; ┐ comes in from the left.
  EXPECT_NE(
      svg.find(
          "<path fill=\"#FFFFFF\" d=\"M3 7h6v1h-6zM3 7h2v9h-2zM12 7h6v1h-6zM9 7h5v1h-5zM18 7h5v1h-5zM21 7h2v9h-2z\"/>"),
      std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<path fill=\"#AAAAAA\" fill-opacity=\"0.50\" d=\"M0 32h9v16h-9z\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"18\" y=\"62\" width=\"9\" height=\"2\" fill=\"#AAAAAA\" fill-opacity=\"1\"/>"),
            std::string::npos);
  EXPECT_EQ(svg.find("\xDA"), std::string::npos) << "no code page 437 bytes in the text";
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::array<uint8_t, 3> at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }
};

Decoded decodePng(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return d;
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) return d;
  d.width = int(image.width);
  d.height = int(image.height);
  return d;
}

constexpr std::array<uint8_t, 3> rgb(const Rgb& c) { return {c.r, c.g, c.b}; }

TEST(ScreenPng, CellsAreTheFontsGlyphsInTheirColoursNineColumnsWide) {
  ConsoleFont font = pcFont();
  TextScreen s = blankPicture();
  put(s, 1, 0, "A\xC4X", 0x1E);  // A, ─, X: yellow on blue
  std::string error;
  auto png = screenPng(s, error);
  ASSERT_TRUE(png) << error;
  Decoded d = decodePng(*png);
  ASSERT_EQ(d.width, 720);
  ASSERT_EQ(d.height, 400);
  int a = *font.glyph(U'A');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 9; ++x) {
      auto want = x < 8 && font.pixel(a, x, y) ? rgb(kVgaPalette[14]) : rgb(kVgaPalette[1]);
      ASSERT_EQ(d.at(9 + x, y), want) << x << "," << y;
    }
  // The line character fills the ninth column too, so that lines run on; a letter does not.
  EXPECT_EQ(d.at(18 + 8, 7), rgb(kVgaPalette[14]));
  EXPECT_EQ(d.at(0, 0), rgb(kVgaPalette[0]));

  TextScreen wide = blankPicture(40, 25);
  put(wide, 0, 0, "\xDB", 0x0C);  // █ bright red
  auto widePng = screenPng(wide, error);
  ASSERT_TRUE(widePng) << error;
  Decoded w = decodePng(*widePng);
  EXPECT_EQ(w.width, 720);
  EXPECT_EQ(w.at(17, 15), rgb(kVgaPalette[12]));
  EXPECT_EQ(w.at(18, 0), rgb(kVgaPalette[0]));
}

}  // namespace
}  // namespace pc
