/*
 * Breaks texts into window-wide pieces and counts them in PagerLine across calls. The scrolling
 * mode places just the pieces that fall between PagerOffset and the window's bottom, while the
 * paged mode writes them all in sequence and stops for a key when the window is full.
 */
#include "editor/ui/pager.h"

#include <algorithm>

#include "editor/kavelo.h"
#include "editor/services/strings.h"
#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"

namespace kavelo {

namespace {
constexpr uint8_t kPromptAttr = 0x0A;  // light green on black
}

void ResetPager(Kavelo& k) { k.pager = Pager{}; }

int PieceLength(const ShortStr& T, int n) {
  n = std::max(n, 1);  // a window too narrow for the margin still makes progress
  if (T.length() > n) {
    int p = LastPos(" ", T.left(n));
    if (p > 1) n = p;
  }
  return n;
}

void PagedLine(Kavelo& k, ShortStr T) {
  Toolkit& tk = k.tk;
  Pager& pg = k.pager;
  do {
    int w = WindowWidth(tk), h = WindowHeight(tk);
    int n = PieceLength(T, w - 1);
    ShortStr piece = T.left(n);
    T.erase(1, n);
    pg.PagerMore = pg.PagerLine - pg.PagerOffset > h - 1;
    if (pg.PagerPaged || (pg.PagerLine >= pg.PagerOffset && !pg.PagerMore)) {
      if (!pg.PagerPaged) GotoXY(tk, 1, uint8_t(pg.PagerLine - pg.PagerOffset + 1));
      if (pg.PagerPaged && pg.PagerMore) {
        pg.PagerLine = 1;
        uint8_t attr = tk.TextAttr;
        tk.TextAttr = kPromptAttr;
        WriteText(tk, "Press a key...");
        tk.TextAttr = attr;
        while (!EventPending(tk)) k.m.idle();
        while (EventPending(tk)) ReadKey(tk);
        GotoXY(tk, 1, WhereY(tk));
      }
      WriteText(tk, piece);
      ClearToEol(tk);
      if (pg.PagerPaged) NewLine(tk);
    }
    ++pg.PagerLine;
  } while (!T.empty());
}

}  // namespace kavelo
