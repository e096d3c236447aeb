// The main window's frame, title line, status line and buttons.
#include "editor/ui/main_window.h"

#include "editor/kavelo.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"
#include "editor/toolkit/events.h"
#include "editor/toolkit/frames.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/standby.h"

namespace kavelo {

namespace {

// The test is a strict less-than, so exactly 10240 bytes still shows in the normal colour.
constexpr uint32_t kLowHeap = 10240;  // below this the status line shows a figure as a warning

uint8_t B(int v) { return uint8_t(v); }

// ScreenMax counts from 0 and windows count from 1, so 79 and 24 become columns 1 to 80 and rows 1
// to 25.
void SetWholeScreen(Toolkit& tk) { SetWindow(tk, 1, 1, B(tk.ScreenMax.x + 1), B(tk.ScreenMax.y + 1)); }

// Writes as much of S as fits before the screen's last column, which stays free.
void WriteStatusPiece(Kavelo& k, const ShortStr& S, uint8_t attr) {
  // On 80 columns with the cursor at 75 this gives 5, filling columns 75 to 79; at column 80 it
  // gives 0 and nothing is written.
  int room = k.tk.ScreenMax.x + 1 - WhereX(k.tk);
  k.tk.TextAttr = attr;
  if (room > 0) WriteText(k.tk, S.left(room));
}

// A heap figure in decimal and what follows it, in the warning colour when the figure is low.
void WriteHeapFigure(Kavelo& k, uint32_t bytes, const char* after) {
  k.tk.TextAttr = bytes < kLowHeap ? k.theme.StatusWarnAttr : k.theme.StatusAttr;
  WriteText(k.tk, IntToStr(int32_t(bytes)) + after);
  k.tk.TextAttr = k.theme.StatusAttr;
}

void DrawButton(Kavelo& k, const char* label, bool focused) {
  SetTextColor(k.tk, k.theme.BoxFore);
  SetTextBackground(k.tk, k.theme.BoxBack);
  if (focused) k.tk.TextAttr = k.theme.CursorAttr;
  WriteText(k.tk, Centered(label, 10));
}

}  // namespace

MainLayout LayoutOf(const Kavelo& k) {
  return {k.tk.ScreenMax.x, k.tk.ScreenMax.y, k.theme.MarginX, k.theme.MarginY, k.theme.GroupWidth, k.theme.ListHeight};
}

// Row 1 is left out for the title, so a row inside this window is one less than the same row on
// the screen.
void SetMainArea(Kavelo& k) { SetWindow(k.tk, 1, 2, B(k.tk.ScreenMax.x + 1), B(k.tk.ScreenMax.y + 1)); }

void DrawBackdrop(Kavelo& k) {
  Toolkit& tk = k.tk;
  const MainLayout L = LayoutOf(k);
  SetMainArea(k);
  tk.TextAttr = k.theme.BackdropAttr;
  // ClearWindow fills with BlankChar, so the pattern is set for this one call and the blank put
  // back before the box area is cleared.
  tk.BlankChar = char(k.theme.BackdropChar);
  ClearWindow(tk);
  tk.BlankChar = ' ';
  tk.TextAttr = k.theme.BoxAttr;
  // One column wider than the box on either side: with MX 79 and mx 2 it spans columns 2 to 79,
  // while the box runs from 3 to 78.
  SetWindow(tk, B(L.mx), B(L.my), B(L.MX - L.mx + 2), B(L.MY - L.my + 2));
  ClearWindow(tk);
  SetWholeScreen(tk);
  DrawBox(tk, B(L.mx + 1), B(L.my), B(L.MX - L.mx + 1), B(L.MY - L.my + 2), k.theme.DoubleFrame ? 3 : 0);
  SetMainArea(k);
}

void DrawFrame(Kavelo& k) {
  Toolkit& tk = k.tk;
  const MainLayout L = LayoutOf(k);
  DrawBackdrop(k);
  SetWholeScreen(tk);
  DrawLine(tk, B(L.mx + 1), B(L.my + L.lh + 1), B(L.MX - 2 * L.mx + 1), 0);
  // Covers lh + 2 rows so that it meets both the top edge and the dividing line: with my 2 and lh
  // 10 it runs from row 2 to row 13.
  DrawLine(tk, B(L.mx + L.gw + 2), B(L.my), B(L.lh + 2), LineVertical);
  if (k.theme.Shadow) DrawShadow(tk, B(L.mx + 1), B(L.my), B(L.MX - L.mx + 2), B(L.MY - L.my + 2), 1);
  SetMainArea(k);
}

void DrawTitle(Kavelo& k) {
  if (k.opt.RunMode == Installer) return;
  Toolkit& tk = k.tk;
  SetWholeScreen(tk);
  tk.TextAttr = k.theme.TitleAttr;
  // Row 1 can be reached only through the whole-screen window, hence the switch before and the
  // return to the main area after.
  GotoXY(tk, 1, 1);
  ClearToEol(tk);
  GotoXY(tk, 6, 1);
  WriteText(tk, "Tesselva ");
  tk.TextAttr = k.theme.VersionAttr;
  WriteText(tk, "0.9.7");
  tk.TextAttr = k.theme.TitleAttr;
  WriteText(tk, " (KAVELO)");
  SetMainArea(k);
}

void DrawStatus(Kavelo& k) {
  if (k.opt.RunMode == Installer) return;
  Toolkit& tk = k.tk;
  const Theme& t = k.theme;
  ResetStandby(k);
  SetMainArea(k);
  // Row 24 of the main area is row 25 of the screen, the bottom line.
  GotoXY(tk, 1, tk.ScreenMax.y);
  tk.TextAttr = t.StatusAttr;
  if (tk.ScreenMax.x >= 79) {
    WriteText(tk, " ");
    WriteHeapFigure(k, k.svc.heap.MaxAvail(), "");
    WriteText(tk, "/");
    WriteHeapFigure(k, k.svc.heap.MemAvail(), " ");
  }
  const Catalogue& c = k.cat;
  if (!c.CurrentGroup) {
    WriteStatusPiece(k, StripBackslash(c.MediaDir), t.StatusAttr);
  } else if (!c.CurrentGroup->Name.empty()) {
    WriteStatusPiece(k, AddBackslash(c.MediaDir) + AddBackslash(c.CurrentGroup->Name), t.StatusAttr);
    if (c.CurrentPackage) WriteStatusPiece(k, c.CurrentPackage->Name + ".ZIP", t.StatusAttr);
  } else if (c.CurrentPackage) {
    // Reached for a group without a name: there is no directory to show, so the package is
    // reported as not found.
    WriteStatusPiece(k, "Package ", t.StatusAttr);
    WriteStatusPiece(k, c.CurrentPackage->Name, t.StatusWarnAttr);
    WriteStatusPiece(k, " not found under ", t.StatusAttr);
    WriteStatusPiece(k, StripBackslash(c.MediaDir), t.StatusWarnAttr);
  }
  tk.TextAttr = t.StatusAttr;
  // Wipes what a longer earlier status text left behind.
  ClearToEol(tk);
}

void DrawButtons(Kavelo& k) {
  const MainLayout L = LayoutOf(k);
  SetMainArea(k);
  GotoXY(k.tk, B(L.OkColumn()), B(L.ButtonRow() - 1));
  DrawButton(k, "OK", k.view.FocusSection == FocusOk);
  // With MX 79 and mx 2, OK fills columns 52 to 61 and leaves the cursor at 62, so Cancel starts
  // at 67.
  GotoXY(k.tk, B(WhereX(k.tk) + 5), WhereY(k.tk));
  DrawButton(k, "Cancel", k.view.FocusSection == FocusCancel);
  SetMainArea(k);
}

// The frame comes before the panels because it clears the box. It also covers the status row,
// which MainLoop draws again on its next pass.
void RedrawMain(Kavelo& k) {
  DrawTitle(k);
  DrawFrame(k);
  ClearEvents(k.tk);
  DrawGroups(k);
  DrawButtons(k);
}

}  // namespace kavelo
