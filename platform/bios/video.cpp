// INT 10h: the text-mode video services over video memory and the data area.
#include <algorithm>
#include <optional>

#include "platform/bios/data_area.h"
#include "platform/bios/handlers.h"

namespace pc::biosimpl {

using namespace bda;

namespace {

constexpr uint16_t kBlank = 0x0720;  // a space in light grey on black
constexpr int kMaxPages = 8;
constexpr uint16_t kFontOffset = 0xFA6E;  // where a PC BIOS keeps its 8x8 font

struct ModeSize {
  uint8_t mode;
  int columns, rows;
};

uint8_t configuredMode(const BiosConfig& c) {
  if (c.mono) return 7;
  return c.columns == 40 ? 1 : 3;
}

std::optional<ModeSize> sizeForMode(const BiosConfig& c, uint8_t mode) {
  if (mode == configuredMode(c)) return ModeSize{mode, c.columns, c.rows};
  if (c.mono) return std::nullopt;  // a monochrome display shows no colour modes
  switch (mode) {
    case 0:
    case 1: return ModeSize{mode, 40, 25};
    case 2:
    case 3: return ModeSize{mode, 80, 25};
    case 7: return ModeSize{mode, 80, 25};
    default: return std::nullopt;  // graphics modes are not supported
  }
}

int charHeightFor(int rows) { return rows == 25 ? 16 : 8; }

uint16_t defaultCursorShape(int charHeight) { return charHeight == 16 ? 0x0D0E : 0x0607; }

uint16_t pageSizeFor(int columns, int rows) { return uint16_t((columns * rows * 2 + 0xFF) & ~0xFF); }

uint8_t rb(const Memory& mem, uint16_t off) { return mem.rb(lin(off)); }
uint16_t rw(const Memory& mem, uint16_t off) { return mem.rw(lin(off)); }
void wb(Memory& mem, uint16_t off, uint8_t v) { mem.wb(lin(off), v); }
void ww(Memory& mem, uint16_t off, uint16_t v) { mem.ww(lin(off), v); }

int pageCount(const Memory& mem) {
  uint16_t size = rw(mem, kPageSize);
  if (size == 0) return 1;
  return std::clamp<int>(int(kVideoWindow / size), 1, kMaxPages);
}

// Start of page p in the video window (the active page's start is 004Eh itself).
uint16_t pageStart(const Memory& mem, int page) {
  if (page == rb(mem, kActivePage)) return rw(mem, kPageOffset);
  return uint16_t(page * rw(mem, kPageSize));
}

struct Cursor {
  int x, y;
};

Cursor cursorOf(const Memory& mem, int page) {
  uint16_t v = rw(mem, uint16_t(kCursorPos + 2 * (page & 7)));
  return {v & 0xFF, v >> 8};
}

void setCursor(Memory& mem, int page, Cursor c) {
  ww(mem, uint16_t(kCursorPos + 2 * (page & 7)), uint16_t((c.y & 0xFF) << 8 | (c.x & 0xFF)));
}

void scroll(Memory& mem, const Geometry& g, uint16_t start, int top, int left, int bottom, int right, int lines,
            uint8_t attr, bool up) {
  bottom = std::min(bottom, g.rows - 1);
  right = std::min(right, g.columns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  uint16_t fill = uint16_t(attr << 8 | ' ');
  for (int i = 0; i < height; ++i) {
    int y = up ? top + i : bottom - i;
    int from = up ? y + lines : y - lines;
    bool moves = up ? from <= bottom : from >= top;
    for (int x = left; x <= right; ++x) {
      uint16_t cell = moves ? mem.rw(g.cellAddress(start, x, from)) : fill;
      mem.ww(g.cellAddress(start, x, y), cell);
    }
  }
}

// Writes `count` cells from the cursor onwards, wrapping into the following rows and stopping
// at the end of the page; the cursor does not move.
void writeRepeated(Memory& mem, const Geometry& g, int page, uint8_t ch, std::optional<uint8_t> attr, int count) {
  if (page >= pageCount(mem)) return;
  uint16_t start = pageStart(mem, page);
  Cursor c = cursorOf(mem, page);
  if (c.x >= g.columns || c.y >= g.rows) return;
  int first = c.y * g.columns + c.x;
  int last = std::min(g.columns * g.rows, first + count);
  for (int i = first; i < last; ++i) {
    uint32_t a = g.cellAddress(start, i % g.columns, i / g.columns);
    mem.wb(a, ch);
    if (attr) mem.wb(a + 1, *attr);
  }
}

}  // namespace

void setVideoMode(Memory& mem, const BiosConfig& config, uint8_t request) {
  bool keepMemory = request & 0x80;
  auto size = sizeForMode(config, request & 0x7F);
  if (!size) return;
  bool mono = size->mode == 7;
  int charHeight = charHeightFor(size->rows);
  wb(mem, kVideoMode, size->mode);
  ww(mem, kColumns, uint16_t(size->columns));
  ww(mem, kPageSize, pageSizeFor(size->columns, size->rows));
  ww(mem, kPageOffset, 0);
  for (int p = 0; p < kMaxPages; ++p) setCursor(mem, p, {0, 0});
  ww(mem, kCursorShape, defaultCursorShape(charHeight));
  wb(mem, kActivePage, 0);
  ww(mem, kCrtcPort, mono ? 0x3B4 : 0x3D4);
  wb(mem, kModeControl, size->columns == 40 ? 0x28 : 0x29);
  wb(mem, kPalette, 0x30);
  wb(mem, kRowsMinus1, uint8_t(size->rows - 1));
  ww(mem, kCharHeight, uint16_t(charHeight));
  wb(mem, kVideoControl, uint8_t(0x60 | (keepMemory ? 0x80 : 0)));
  wb(mem, kVideoSwitches, 0x09);
  wb(mem, kVgaFlags, 0x11);
  uint16_t equipment = rw(mem, kEquipment) & ~0x0030;
  equipment |= mono ? 0x30 : size->columns == 40 ? 0x10 : 0x20;
  ww(mem, kEquipment, equipment);
  if (!keepMemory) {
    uint32_t base = uint32_t(videoSegment(size->mode)) << 4;
    for (uint32_t off = 0; off < kVideoWindow; off += 2) mem.ww(base + off, kBlank);
  }
}

namespace {

// Teletype output on one page: BEL is ignored, BS, CR and LF move the cursor, anything else is
// written (in `attr`, or keeping the cell's attribute) with wrap; moving below the last row
// scrolls the page up in the attribute of the cell at the cursor.
void teletypeOn(Memory& mem, int page, uint8_t ch, std::optional<uint8_t> attr) {
  Geometry g = geometry(mem);
  uint16_t start = pageStart(mem, page);
  Cursor c = cursorOf(mem, page);
  c.x = std::min(c.x, g.columns - 1);
  c.y = std::min(c.y, g.rows - 1);
  switch (ch) {
    case 0x07: return;  // there is no speaker to beep
    case 0x08:
      if (c.x > 0) --c.x;
      break;
    case 0x0D: c.x = 0; break;
    case 0x0A: ++c.y; break;
    default: {
      uint32_t a = g.cellAddress(start, c.x, c.y);
      mem.wb(a, ch);
      if (attr) mem.wb(a + 1, *attr);
      if (++c.x >= g.columns) {
        c.x = 0;
        ++c.y;
      }
    }
  }
  if (c.y >= g.rows) {
    c.y = g.rows - 1;
    uint8_t fill = mem.rb(g.cellAddress(start, c.x, c.y) + 1);
    scroll(mem, g, start, 0, 0, g.rows - 1, g.columns - 1, 1, fill, true);
  }
  setCursor(mem, page, c);
}

// AH=13h: CX characters from ES:BP at row DH, column DL of page BH; AL bit 1: the string holds
// character and attribute pairs, else every character gets BL; AL bit 0: the cursor stays
// after the string, else it goes back.
void writeString(Memory& mem, Regs& r) {
  if (r.bh >= pageCount(mem)) return;
  Cursor saved = cursorOf(mem, r.bh);
  setCursor(mem, r.bh, {r.dl, r.dh});
  bool withAttributes = r.al & 0x02;
  uint16_t off = r.bp;
  for (uint16_t i = 0; i < r.cx; ++i) {
    uint8_t ch = mem.rb(FarPtr(r.es, off++));
    uint8_t attr = withAttributes ? mem.rb(FarPtr(r.es, off++)) : r.bl;
    teletypeOn(mem, r.bh, ch, attr);
  }
  if (!(r.al & 0x01)) setCursor(mem, r.bh, saved);
}

}  // namespace

void teletype(Memory& mem, uint8_t ch) { teletypeOn(mem, mem.rb(lin(kActivePage)) & 7, ch, std::nullopt); }

void videoService(Machine& m, const BiosConfig& config, Regs& r) {
  Memory& mem = m.mem();
  Geometry g = geometry(mem);
  switch (r.ah) {
    case 0x00: setVideoMode(mem, config, r.al); break;
    case 0x01: ww(mem, kCursorShape, r.cx); break;
    case 0x02:
      if (r.bh < kMaxPages) setCursor(mem, r.bh, {r.dl, r.dh});
      break;
    case 0x03: {
      Cursor c = cursorOf(mem, r.bh);
      r.dx = r.bh < kMaxPages ? uint16_t(c.y << 8 | c.x) : 0;
      r.cx = rw(mem, kCursorShape);
      break;
    }
    case 0x05:
      if (r.al < pageCount(mem)) {
        wb(mem, kActivePage, r.al);
        ww(mem, kPageOffset, uint16_t(r.al * rw(mem, kPageSize)));
      }
      break;
    case 0x06:
    case 0x07: scroll(mem, g, g.pageOffset, r.ch, r.cl, r.dh, r.dl, r.al, r.bh, r.ah == 0x06); break;
    case 0x08: {
      if (r.bh >= pageCount(mem)) break;
      Cursor c = cursorOf(mem, r.bh);
      c.x = std::min(c.x, g.columns - 1);
      c.y = std::min(c.y, g.rows - 1);
      r.ax = mem.rw(g.cellAddress(pageStart(mem, r.bh), c.x, c.y));
      break;
    }
    case 0x09: writeRepeated(mem, g, r.bh, r.al, r.bl, r.cx); break;
    case 0x0A: writeRepeated(mem, g, r.bh, r.al, std::nullopt, r.cx); break;
    case 0x0E: teletype(mem, r.al); break;
    case 0x13: writeString(mem, r); break;
    case 0x0F:
      r.al = uint8_t(g.mode | (rb(mem, kVideoControl) & 0x80));
      r.ah = uint8_t(g.columns);
      r.bh = g.page;
      break;
    case 0x11:
      if (r.al == 0x30) {
        r.cx = rw(mem, kCharHeight);
        r.dl = uint8_t(g.rows - 1);
        r.es = kRomSeg;
        r.bp = kFontOffset;
      }
      break;
    case 0x12:
      if (r.bl == 0x10) {  // EGA/VGA information
        r.bh = g.mode == 7 ? 1 : 0;
        r.bl = 0x03;  // 256 KiB
        r.ch = 0x00;
        r.cl = 0x09;
      }
      break;
    case 0x1A:
      if (r.al == 0x00) {  // display combination: VGA with a colour or mono display
        r.al = 0x1A;
        r.bl = g.mode == 7 ? 0x07 : 0x08;
        r.bh = 0x00;
      }
      break;
    default: break;  // palette, graphics and other services: nothing to do in text modes
  }
}

}  // namespace pc::biosimpl
