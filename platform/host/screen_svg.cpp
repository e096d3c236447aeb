/*
 * Builds the SVG as one string. screenSvg walks the screen once, gathering background runs, line
 * and shade shapes, and text elements by colour, and writes them out afterwards. SVG paints in
 * document order, so backgrounds come first, then shades, shapes, text and the cursor. Gathering
 * by colour lets one fill attribute serve many cells.
 */
#include <cstdio>
#include <map>

#include "platform/host/box_glyphs.h"
#include "platform/host/cell_style.h"
#include "platform/host/cp437.h"
#include "platform/host/renderer.h"
#include "platform/host/screen_picture.h"

namespace pc {

namespace {

std::string colour(uint8_t index) {
  const Rgb& c = kVgaPalette[index & 15];
  // Just fits the hash sign, six digits and the terminating zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

void appendEscaped(std::string& out, char32_t u) {
  switch (u) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: appendUtf8(out, u);
  }
}

// Bytes that show no ink; FFh is code page 437's no-break space.
bool blank(uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

// Rectangles of one colour, gathered into one path.
struct Paths {
  std::map<std::string, std::string> byFill;
  void add(const std::string& fill, int x, int y, int w, int h) {
    // Relative moves trace three sides and z closes the fourth: x 9, y 16, w 18, h 16 appends M9
    // 16h18v16h-18z.
    byFill[fill] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" + std::to_string(w) + "v" +
                    std::to_string(h) + "h-" + std::to_string(w) + "z";
  }
  // extra follows the fill attribute directly, so it must begin with a space.
  void write(std::string& out, const char* extra = "") const {
    for (const auto& [fill, d] : byFill) out += "<path fill=\"" + fill + "\"" + extra + " d=\"" + d + "\"/>\n";
  }
};

}  // namespace

std::string screenSvg(const TextScreen& s) {
  const int cw = pictureCellWidth(s), ch = kPictureCellHeight, scale = cw / kGlyphWidth;
  const int width = s.columns * cw, height = s.rows * ch;
  // Too few cells for the stated size give an empty string, before any cell is read.
  if (s.cells.size() < size_t(s.columns) * size_t(s.rows)) return {};
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\">\n";
  Paths backgrounds, shapes;
  std::map<int, Paths> shades;              // by coverage
  std::map<std::string, std::string> text;  // by colour
  for (int y = 0; y < s.rows; ++y) {
    // Backgrounds in runs of one colour.
    for (int x = 0; x < s.columns;) {
      uint8_t bg = cellStyle(uint8_t(s.cell(x, y) >> 8), s.mono).bg;
      int end = x + 1;
      while (end < s.columns && cellStyle(uint8_t(s.cell(end, y) >> 8), s.mono).bg == bg) ++end;
      // The run covers x up to but not including end: an 80-column row of one background becomes a
      // single rectangle 720 wide.
      backgrounds.add(colour(bg), x * cw, y * ch, (end - x) * cw, ch);
      x = end;
    }
    // Characters, and the line characters as shapes.
    for (int x = 0; x < s.columns; ++x) {
      uint8_t c = uint8_t(s.cell(x, y));
      CellStyle st = cellStyle(uint8_t(s.cell(x, y) >> 8), s.mono);
      if (st.underline) shapes.add(colour(st.fg), x * cw, y * ch + ch - 2, cw, 1);
      std::vector<GlyphRect> box = boxGlyph(c);
      if (!box.empty()) {
        for (const GlyphRect& r : box) {
          // Full coverage is opaque and joins the shapes; partial coverage is kept apart by
          // percentage, because opacity is set for a whole path.
          Paths& p = r.coverage == 100 ? shapes : shades[r.coverage];
          p.add(colour(st.fg), x * cw + r.x0 * scale, y * ch + r.y0, (r.x1 - r.x0) * scale, r.y1 - r.y0);
        }
        continue;
      }
      // One element a character, centred on its cell: viewers that place a run's characters
      // by a list of positions are too few to rely on.
      if (!blank(c) && st.fg != st.bg) {
        // Characters in the same colour as their background are left out, since they would not
        // show.
        std::string& t = text[colour(st.fg)];
        // x is the middle of the cell and y the text's baseline, 12 pixels below the cell's top.
        t += "<text x=\"" + std::to_string(x * cw + cw / 2) + "\" y=\"" + std::to_string(y * ch + 12) + "\">";
        appendEscaped(t, cp437ToUnicode(c));
        t += "</text>";
      }
    }
    // Ends this row's elements with a newline. A colour that gained none in this row already ends
    // in one, so no empty lines appear.
    for (auto& [fill, t] : text)
      if (!t.empty() && t.back() != '\n') t += '\n';
  }
  backgrounds.write(out);
  // The opacity is cut to two decimals: coverage 25 gives 0.250000, then 0.25.
  for (const auto& [coverage, p] : shades)
    p.write(out, (" fill-opacity=\"" + std::to_string(coverage / 100.0).substr(0, 4) + "\"").c_str());
  shapes.write(out);
  out +=
      "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', 'Courier New', monospace\" font-size=\"14\" "
      "text-anchor=\"middle\">\n";
  for (const auto& [fill, t] : text) out += "<g fill=\"" + fill + "\">\n" + t + "</g>\n";
  out += "</g>\n";
  // The cursor, as the terminal shows it.
  CursorLook look = cursorLook(s);
  if (look != CursorLook::Hidden && s.cursorX >= 0 && s.cursorX < s.columns && s.cursorY >= 0 && s.cursorY < s.rows) {
    CellStyle st = cellStyle(uint8_t(s.cell(s.cursorX, s.cursorY) >> 8), s.mono);
    // A block covers the whole cell, and its 0.6 opacity leaves the character readable; otherwise
    // only the lowest two pixel lines are filled.
    int top = look == CursorLook::Block ? 0 : ch - 2;
    out += "<rect x=\"" + std::to_string(s.cursorX * cw) + "\" y=\"" + std::to_string(s.cursorY * ch + top) +
           "\" width=\"" + std::to_string(cw) + "\" height=\"" + std::to_string(ch - top) + "\" fill=\"" +
           colour(st.fg) + "\" fill-opacity=\"" + (look == CursorLook::Block ? "0.6" : "1") + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace pc
