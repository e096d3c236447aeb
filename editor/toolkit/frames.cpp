/*
 * Draws boxes, shadows and lines in text cells, using positions relative to the current window
 * that start at 1. The drawing routines clip to the window, convert to screen cells and write them
 * between BeforeDraw and AfterDraw. DrawBox overwrites what is there, DrawShadow keeps the
 * characters and changes their attribute, and DrawLine reads the old character to choose one that
 * joins with it.
 */
#include "editor/toolkit/frames.h"

#include <cstring>

#include "editor/toolkit/screen.h"

namespace kavelo {

// Indexed by style. DrawBox relies on the order within a string: top left, top right, bottom left,
// bottom right, horizontal, vertical.
const char* const BoxChars[4] = {
    "\xDA\xBF\xC0\xD9\xC4\xB3",
    "\xD6\xB7\xD3\xBD\xC4\xBA",
    "\xD5\xB8\xD4\xBE\xCD\xB3",
    "\xC9\xBB\xC8\xBC\xCD\xBA",
};

// The place of a character here, counted from 1 to 40, is its column in the rows of JunctionTable,
// so the two must be changed together.
const char* const JunctionKey =
    "\xCD\xC4\xBA\xB3\xC9\xCB\xBB\xCC\xCE\xB9\xC8\xCA\xBC\xD6\xD2\xB7\xC7\xD7\xB6\xD3"
    "\xD0\xBD\xD5\xD1\xB8\xC6\xD8\xB5\xD4\xCF\xBE\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9";

// Each row has 41 entries: one for each character of JunctionKey in the same order, then the one
// DrawLine uses where it does not join.
const char* const JunctionTable[12] = {
    // horizontal, single: first, middle, last
    "\xC4\xC4\xC7\xC3\xD6\xD2\xD2\xC7\xD7\xD7\xD3\xD0\xD0\xD6\xD2\xD2\xC7\xD7\xD7\xD3\xD0"
    "\xD0\xDA\xC2\xC2\xC3\xC5\xC5\xC0\xC1\xC1\xDA\xC2\xC2\xC3\xC5\xC5\xC0\xC1\xC1\xC4",
    "\xC4\xC4\xD7\xC5\xD2\xD2\xD2\xD7\xD7\xD7\xD0\xD0\xD0\xD2\xD2\xD2\xD7\xD7\xD7\xD0\xD0"
    "\xD0\xC2\xC2\xC2\xC5\xC5\xC5\xC1\xC1\xC1\xC2\xC2\xC2\xC5\xC5\xC5\xC1\xC1\xC1\xC4",
    "\xC4\xC4\xB6\xB4\xD2\xD2\xB7\xD7\xD7\xB6\xD0\xD0\xBD\xD2\xD2\xB7\xD7\xD7\xB6\xD0\xD0"
    "\xBD\xC2\xC2\xBF\xC5\xC5\xB4\xC1\xC1\xD9\xC2\xC2\xBF\xC5\xC5\xB4\xC1\xC1\xD9\xC4",
    // vertical, single
    "\xD1\xC2\xB3\xB3\xD5\xD1\xB8\xC6\xD8\xB5\xC6\xD8\xB5\xDA\xC2\xBF\xC3\xC5\xB4\xC3\xC5"
    "\xB4\xD5\xD1\xB8\xC6\xD8\xB5\xC6\xD8\xB5\xDA\xC2\xBF\xC3\xC5\xB4\xC3\xC5\xB4\xB3",
    "\xD8\xC5\xB3\xB3\xC6\xD8\xB5\xC6\xD8\xB5\xC6\xD8\xB5\xC3\xC5\xB4\xC3\xC5\xB4\xC3\xC5"
    "\xB4\xC6\xD8\xB5\xC6\xD8\xB5\xC6\xD8\xB5\xC3\xC5\xB4\xC3\xC5\xB4\xC3\xC5\xB4\xB3",
    "\xCF\xC1\xB3\xB3\xC6\xD8\xB5\xC6\xD8\xB5\xD4\xCF\xBE\xC3\xC5\xB4\xC3\xC5\xB4\xC0\xC1"
    "\xD9\xC6\xD8\xB5\xC6\xD8\xB5\xD4\xCF\xBE\xC3\xC5\xB4\xC3\xC5\xB4\xC0\xC1\xD9\xB3",
    // horizontal, double
    "\xCD\xCD\xCC\xC6\xC9\xCB\xCB\xCC\xCE\xCE\xC8\xCA\xCA\xC9\xCB\xCB\xCC\xCE\xCE\xC8\xCA"
    "\xCA\xD5\xD1\xD1\xC6\xD8\xD8\xD4\xCF\xCF\xD5\xD1\xD1\xC6\xD8\xD8\xD4\xCF\xCF\xCD",
    "\xCD\xCD\xCE\xD8\xCB\xCB\xCB\xCE\xCE\xCE\xCA\xCA\xCA\xCB\xCB\xCB\xCE\xCE\xCE\xCA\xCA"
    "\xCA\xD1\xD1\xD1\xD8\xD8\xD8\xCF\xCF\xCF\xD1\xD1\xD1\xD8\xD8\xD8\xCF\xCF\xCF\xCD",
    "\xCD\xCD\xB9\xB5\xCB\xCB\xBB\xCE\xCE\xB9\xCA\xCA\xBC\xCB\xCB\xBB\xCE\xCE\xB9\xCA\xCA"
    "\xBC\xD1\xD1\xB8\xD8\xD8\xB5\xCF\xCF\xBE\xD1\xD1\xB8\xD8\xD8\xB5\xCF\xCF\xBE\xCD",
    // vertical, double
    "\xCB\xD2\xBA\xBA\xC9\xCB\xBB\xCC\xCE\xB9\xCC\xCE\xB9\xD6\xD2\xB7\xC7\xD7\xB6\xC7\xD7"
    "\xB6\xC9\xCB\xBB\xCC\xCE\xB9\xCC\xCE\xB9\xD6\xD2\xB7\xC7\xD7\xB6\xC7\xD7\xB6\xBA",
    "\xCE\xD7\xBA\xBA\xCC\xCE\xB9\xCC\xCE\xB9\xCC\xCE\xB9\xC7\xD7\xB6\xC7\xD7\xB6\xC7\xD7"
    "\xB6\xCC\xCE\xB9\xCC\xCE\xB9\xCC\xCE\xB9\xC7\xD7\xB6\xC7\xD7\xB6\xC7\xD7\xB6\xBA",
    "\xCA\xD0\xBA\xBA\xCC\xCE\xB9\xCC\xCE\xB9\xC8\xCA\xBC\xC7\xD7\xB6\xC7\xD7\xB6\xD3\xD0"
    "\xBD\xCC\xCE\xB9\xCC\xCE\xB9\xC8\xCA\xBC\xC7\xD7\xB6\xC7\xD7\xB6\xD3\xD0\xBD\xBA",
};

namespace {

bool inWindow(Toolkit& tk, int x, int y) { return x >= 1 && y >= 1 && x <= WindowWidth(tk) && y <= WindowHeight(tk); }

CellPos screenCell(Toolkit& tk, int x, int y) {
  // Window positions start at 1 but WindowMin is a screen cell counted from 0, so position 1 falls
  // on WindowMin itself.
  return {uint8_t(tk.WindowMin.x + x - 1), uint8_t(tk.WindowMin.y + y - 1)};
}

// One cell at a window-relative position; cells outside the window are left alone.
void put(Toolkit& tk, int x, int y, char ch, uint8_t attr) {
  if (inWindow(tk, x, y)) PutCell(tk, screenCell(tk, x, y), uint8_t(ch), attr);
}

}  // namespace

void DrawBox(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style) {
  int w = WindowWidth(tk), h = WindowHeight(tk);
  // Leaving before BeforeDraw keeps the two drawing calls paired.
  if (x1 > w || y1 > h) return;
  BeforeDraw(tk);
  const char* c = BoxChars[style & 3];
  uint8_t a = tk.TextAttr;
  // A right side beyond the window is left out while the horizontal edges run on to the border: in
  // an 80-column window, columns 70 to 90 draw as 70 to 80 with no right corner. A box one column
  // wide has just its left side.
  bool right = x2 <= w && x2 != x1;
  auto edge = [&](int y, char leftCh, char rightCh) {
    put(tk, x1, y, leftCh, a);
    for (int x = x1 + 1; x <= x2 - 1 && x <= w; ++x) put(tk, x, y, c[4], a);
    if (right) put(tk, x2, y, rightCh, a);
  };
  edge(y1, c[0], c[1]);
  for (int y = y1 + 1; y <= y2 - 1 && y <= h; ++y) {
    put(tk, x1, y, c[5], a);
    if (right) put(tk, x2, y, c[5], a);
  }
  // A box one row high keeps its top edge instead of having the bottom drawn over it.
  if (y2 <= h && y2 != y1) edge(y2, c[2], c[3]);
  AfterDraw(tk);
}

void DrawShadow(Toolkit& tk, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t flags) {
  int w = WindowWidth(tk), h = WindowHeight(tk);
  bool twice = flags & 1;
  BeforeDraw(tk);
  auto darken = [&](int x, int y) {
    if (!inWindow(tk, x, y)) return;
    CellPos p = screenCell(tk, x, y);
    // The low byte of the cell is its character, which is written back unchanged.
    PutCell(tk, p, uint8_t(GetCell(tk, p)), 0x08);
  };
  if (x2 + 1 <= w) {
    // For a box from (10, 5) to (20, 8) this darkens column 21 in rows 6 to 9, and the strip below
    // darkens row 9 in columns 11 to 20. The corner belongs to this strip, so the two do not
    // overlap.
    for (int y = y1 + 1; y <= y2 + 1 && y <= h; ++y) {
      darken(x2 + 1, y);
      // This second column may lie outside the window even when the first fits; darken then skips
      // it.
      if (twice) darken(x2 + 2, y);
    }
  }
  if (y2 + 1 <= h) {
    for (int x = x1 + (twice ? 2 : 1); x <= x2 && x <= w; ++x) darken(x, y2 + 1);
  }
  AfterDraw(tk);
}

void DrawLine(Toolkit& tk, uint8_t x, uint8_t y, uint8_t len, uint8_t flags) {
  if (len == 0) return;
  bool vertical = flags & LineVertical;
  int limit = vertical ? WindowHeight(tk) : WindowWidth(tk);
  // Rows come in threes for first, middle and last cell, so the last cell of a double vertical
  // line uses row 6 + 3 + 2 = 11.
  int rowBase = (flags & LineDouble ? 6 : 0) + (vertical ? 3 : 0);
  BeforeDraw(tk);
  for (int i = 0; i < len; ++i) {
    int cx = vertical ? x : x + i, cy = vertical ? y + i : y;
    // Judged by the full length, so a line cut off by the window finishes with a middle piece. A
    // line of length 1 counts as first.
    bool first = i == 0, last = i == len - 1;
    // Past the far border nothing more can show, but a cell before the near border is just
    // skipped, as later ones may be inside.
    if ((vertical ? cy : cx) > limit) break;
    if (!inWindow(tk, cx, cy)) continue;
    int row = rowBase + (first ? 0 : last ? 2 : 1);
    CellPos p = screenCell(tk, cx, cy);
    // Stands unless joining is wanted and the old character is found in JunctionKey; a blank cell
    // therefore gets the plain line.
    int entry = 41;
    bool unjoined = (first || last) ? (flags & LineEndsUnjoined) : (flags & LineMiddleUnjoined);
    if (!unjoined) {
      char found = char(GetCell(tk, p));
      if (const char* k = found ? std::strchr(JunctionKey, found) : nullptr) entry = int(k - JunctionKey) + 1;
    }
    PutCell(tk, p, uint8_t(JunctionTable[row][entry - 1]), tk.TextAttr);
  }
  AfterDraw(tk);
}

}  // namespace kavelo
