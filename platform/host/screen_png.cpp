/*
 * Paints a text screen into an RGB buffer cell by cell and has libpng encode it into a string.
 * screenPng checks the screen and loads the font, drawCell fills each cell from the glyph that
 * glyphFor picks, and the cursor is blended over the finished cells. The encoded bytes arrive
 * through writeToString, so no file is written. Each failure sets error and returns no result.
 */
#include <png.h>

#include "platform/host/cell_style.h"
#include "platform/host/console_font.h"
#include "platform/host/cp437.h"
#include "platform/host/renderer.h"
#include "platform/host/screen_picture.h"

namespace pc {

namespace {

// Three bytes a pixel, row after row from the top, without padding. Neither set nor blend checks
// its coordinates, so callers must stay inside width and height.
struct Image {
  int width, height;
  std::vector<uint8_t> rgb;
  void set(int x, int y, const Rgb& c) {
    uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // Mixes c over the pixel already there: at 60 percent, 170 over 0 gives 102, and 170 over 170
  // stays 170.
  void blend(int x, int y, const Rgb& c, int percent) {
    uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    const uint8_t parts[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) p[i] = uint8_t((p[i] * (100 - percent) + parts[i] * percent) / 100);
  }
};

// The font's glyph for a video memory byte: by its Unicode character, or by the byte itself in
// a font without a table.
std::optional<int> glyphFor(const ConsoleFont& font, uint8_t c) {
  // Byte 0 shows as background alone, whatever the font holds for it.
  if (c == 0) return std::nullopt;
  if (auto g = font.glyph(cp437ToUnicode(c))) return g;
  if (font.glyphOf.empty() && c < font.glyphCount()) return c;
  return font.glyph(U'?');
}

void drawCell(Image& img, const ConsoleFont& font, const TextScreen& s, int cx, int cy, int cw) {
  uint16_t cell = s.cell(cx, cy);
  uint8_t c = uint8_t(cell);
  CellStyle st = cellStyle(uint8_t(cell >> 8), s.mono);
  const Rgb& fg = kVgaPalette[st.fg & 15];
  const Rgb& bg = kVgaPalette[st.bg & 15];
  int x0 = cx * cw, y0 = cy * kPictureCellHeight;
  // 1 for cells 9 pixels wide, 2 for 18, where each glyph column is written twice.
  int scale = cw / 9;
  auto glyph = glyphFor(font, c);
  for (int y = 0; y < kPictureCellHeight; ++y) {
    // Stretches or shrinks the font to the cell's height: with 8 font rows, y = 5 reads row 2.
    int fy = y * font.height / kPictureCellHeight;
    for (int x = 0; x < 9; ++x) {
      // The ninth column repeats the eighth for the line characters C0h-DFh, as on a VGA.
      int fx = x < 8 ? x * font.width / 8 : (c >= 0xC0 && c <= 0xDF ? (7 * font.width) / 8 : -1);
      bool on = glyph && fx >= 0 && font.pixel(*glyph, fx, fy);
      if (st.underline && y == kPictureCellHeight - 2) on = true;
      for (int k = 0; k < scale; ++k) img.set(x0 + x * scale + k, y0 + y, on ? fg : bg);
    }
  }
}

void writeToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::optional<std::string> screenPng(const TextScreen& s, std::string& error) {
  if (s.cells.size() < size_t(s.columns) * size_t(s.rows) || s.columns <= 0 || s.rows <= 0) {
    error = "no screen to draw";
    return std::nullopt;
  }
  auto font = loadConsoleFont(kConsoleFontPath, error);
  if (!font) {
    error += " (Debian package console-data)";
    return std::nullopt;
  }
  const int cw = pictureCellWidth(s);
  Image img{s.columns * cw, s.rows * kPictureCellHeight, {}};
  img.rgb.resize(size_t(img.width) * size_t(img.height) * 3);
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < s.columns; ++x) drawCell(img, *font, s, x, y, cw);
  CursorLook look = cursorLook(s);
  if (look != CursorLook::Hidden && s.cursorX >= 0 && s.cursorX < s.columns && s.cursorY >= 0 && s.cursorY < s.rows) {
    const Rgb& fg = kVgaPalette[cellStyle(uint8_t(s.cell(s.cursorX, s.cursorY) >> 8), s.mono).fg & 15];
    int top = look == CursorLook::Block ? 0 : kPictureCellHeight - 2;
    for (int y = top; y < kPictureCellHeight; ++y)
      for (int x = 0; x < cw; ++x)
        img.blend(s.cursorX * cw + x, s.cursorY * kPictureCellHeight + y, fg, look == CursorLook::Block ? 60 : 100);
  }

  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    error = "libpng cannot start";
    return std::nullopt;
  }
  std::vector<png_bytep> rows(size_t(img.height));
  // libpng reads the pixels through these pointers, so img.rgb must not be resized from here on.
  for (int y = 0; y < img.height; ++y) rows[size_t(y)] = &img.rgb[size_t(y) * size_t(img.width) * 3];
  // libpng reports an error by jumping back here. out, rows and img are constructed before this
  // point, so the return destroys them as usual.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "libpng failed";
    return std::nullopt;
  }
  png_set_write_fn(png, &out, writeToString, nullptr);
  png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace pc
