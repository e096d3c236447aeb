/*
 * Prepares the main box as a pager window and turns Up and Down into changes of PagerOffset. It
 * draws no text itself: the caller writes its lines again after each false result.
 */
#include "editor/ui/text_view.h"

#include "editor/kavelo.h"
#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/pager.h"
#include "editor/ui/wait_event.h"

namespace kavelo {

namespace {
constexpr uint16_t kEsc = 27, kUp = 0x4800, kDown = 0x5000;
}

void OpenTextView(Kavelo& k) {
  const MainLayout L = LayoutOf(k);
  ClearEvents(k.tk);
  DrawTitle(k);
  DrawBackdrop(k);
  k.tk.TextAttr = k.theme.BoxAttr;
  SetWindow(k.tk, uint8_t(L.mx + 2), uint8_t(L.my + 1), uint8_t(L.MX - L.mx), uint8_t(L.MY - L.my + 1));
  ResetPager(k);
}

bool TextViewKey(Kavelo& k) {
  InputEvent e;
  WaitForEvent(k, e);
  // Other events also return false, so the caller just repeats its pass.
  if (!(e.Kind & EvKey)) return false;
  Pager& pg = k.pager;
  switch (e.Code) {
    case kEsc: return true;
    case kUp:
      if (pg.PagerOffset <= 0)
        ClearEvents(k.tk);
      else
        --pg.PagerOffset;
      return false;
    case kDown:
      // PagerMore comes from the pass just drawn, so scrolling stops once the last line is in
      // view.
      if (pg.PagerMore)
        ++pg.PagerOffset;
      else
        ClearEvents(k.tk);
      return false;
    default: return true;
  }
}

}  // namespace kavelo
