/*
 * Loads a font file in three steps: the file is read whole and unpacked, its first bytes choose
 * the version 1 or the version 2 parser, and that parser copies the bitmaps and then fills the
 * character map. Both parsers check the header against the size of the data before they copy, and
 * return false for the loader to turn into a message. A Unicode table that is cut short does not
 * fail the load: the characters read up to there stay mapped.
 */
#include "platform/host/console_font.h"

#include <zlib.h>

#include "platform/host/cp437.h"

namespace pc {

namespace {

constexpr size_t kMaxFontBytes = 4u << 20;

// gzread passes a file that is not gzip through unchanged, so plain fonts take the same path. n
// ends at 0 only at the end of the data; a read error or data going on past kMaxFontBytes leaves
// it nonzero, and the file is refused.
std::optional<std::string> readMaybeCompressed(const std::filesystem::path& file) {
  gzFile f = gzopen(file.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string data;
  char buf[16384];
  int n = 0;
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() < kMaxFontBytes) data.append(buf, size_t(n));
  bool ok = n == 0;
  gzclose(f);
  if (!ok) return std::nullopt;
  return data;
}

// The casts to uint8_t keep a byte of 80h or more from being sign-extended over the higher bytes.
// The caller makes sure that at + 3 lies inside d.
uint32_t le32(const std::string& d, size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}

// PSF 1: 36h 04h, mode, height; 256 or 512 glyphs 8 pixels wide; the Unicode table holds
// 16-bit characters, FFFFh ending each glyph's list and FFFEh starting sequences.
bool parsePsf1(const std::string& d, ConsoleFont& font) {
  uint8_t mode = uint8_t(d[2]);
  font.width = 8;
  font.height = uint8_t(d[3]);
  font.rowBytes = 1;
  size_t count = (mode & 1) ? 512 : 256;
  size_t size = count * size_t(font.height);
  if (font.height == 0 || d.size() < 4 + size) return false;
  font.bitmaps.assign(d.begin() + 4, d.begin() + std::ptrdiff_t(4 + size));
  if (!(mode & 2)) return true;
  size_t glyph = 0;
  bool sequence = false;
  for (size_t at = 4 + size; at + 1 < d.size() && glyph < count; at += 2) {
    char32_t u = char32_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
    if (u == 0xFFFF) {
      ++glyph;
      sequence = false;
    } else if (u == 0xFFFE) {
      sequence = true;
    } else if (!sequence) {
      // emplace keeps the first glyph listed for a character that occurs twice.
      font.glyphOf.emplace(u, int(glyph));
    }
  }
  return true;
}

// PSF 2: a 32-byte little-endian header; the Unicode table holds UTF-8, FFh ending each
// glyph's list and FEh starting sequences.
bool parsePsf2(const std::string& d, ConsoleFont& font) {
  if (d.size() < 32) return false;
  uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16), bytes = le32(d, 20);
  font.height = int(le32(d, 24));
  font.width = int(le32(d, 28));
  if (font.width <= 0 || font.width > 64 || font.height <= 0 || font.height > 64 || count > 65536) return false;
  font.rowBytes = (font.width + 7) / 8;
  // A 9 by 16 glyph has rows of 2 bytes, so the header must say 32.
  if (bytes != uint32_t(font.rowBytes * font.height)) return false;
  size_t size = size_t(count) * bytes;
  // header is compared first, so that the subtraction cannot wrap around.
  if (header > d.size() || d.size() - header < size) return false;
  font.bitmaps.assign(d.begin() + header, d.begin() + std::ptrdiff_t(header + size));
  if (!(flags & 1)) return true;
  size_t glyph = 0;
  bool sequence = false;
  std::string_view table(d.data() + header + size, d.size() - header - size);
  while (!table.empty() && glyph < count) {
    uint8_t b = uint8_t(table[0]);
    if (b == 0xFF || b == 0xFE) {
      if (b == 0xFF) ++glyph;
      sequence = b == 0xFE;
      table.remove_prefix(1);
      continue;
    }
    auto ch = decodeUtf8(table);
    if (!ch) break;
    if (!sequence) font.glyphOf.emplace(ch->value, int(glyph));
    table.remove_prefix(ch->length);
  }
  return true;
}

}  // namespace

std::optional<ConsoleFont> loadConsoleFont(const std::filesystem::path& file, std::string& error) {
  auto data = readMaybeCompressed(file);
  if (!data) {
    error = "cannot read the console font " + file.string();
    return std::nullopt;
  }
  ConsoleFont font;
  bool ok = false;
  if (data->size() >= 4 && uint8_t((*data)[0]) == 0x36 && uint8_t((*data)[1]) == 0x04)
    ok = parsePsf1(*data, font);
  else if (data->size() >= 4 && le32(*data, 0) == 0x864AB572u)
    ok = parsePsf2(*data, font);
  if (!ok) {
    error = file.string() + " is not a console font (PSF)";
    return std::nullopt;
  }
  return font;
}

}  // namespace pc
