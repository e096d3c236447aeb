// The main window's three panels: groups, the current group's packages, and the current
// package's description.
#include "editor/catalogue/group_index.h"
#include "editor/catalogue/metadata.h"
#include "editor/kavelo.h"
#include "editor/services/strings.h"
#include "editor/toolkit/frames.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/main_window.h"

namespace kavelo {

namespace {

uint8_t B(int v) { return uint8_t(v); }

constexpr char kRuleChar = char(196);

// The panel is gw columns wide and lh rows high. Column mx + gw + 2 stays free between it and the
// package panel, which starts at mx + gw + 3.
void SetGroupPanel(Kavelo& k) {
  const MainLayout L = LayoutOf(k);
  SetWindow(k.tk, B(L.mx + 2), B(L.my + 1), B(L.mx + L.gw + 1), B(L.my + L.lh));
}

void SetPackagePanel(Kavelo& k) {
  const MainLayout L = LayoutOf(k);
  SetWindow(k.tk, B(L.mx + L.gw + 3), B(L.my + 1), B(L.MX - L.mx), B(L.my + L.lh));
}

// The description panel, or with `wider` one column more on the right.
void SetDescriptionPanel(Kavelo& k, bool wider = false) {
  const MainLayout L = LayoutOf(k);
  SetWindow(k.tk, B(L.mx + 2), B(L.my + L.lh + 2), B(L.MX - L.mx + (wider ? 1 : 0)), B(L.MY - L.my + 1));
}

// Five columns go to the blank, the bracketed mark and the blank that DrawListRow puts before the
// label, so the text may take w - 5.
ShortStr GroupLabel(const CatalogueNode* g, int w) {
  const ShortStr text = g->Text.null() ? g->Name : StrRefText(g->Text);
  return Trim(text.left(w - 5));
}

// The name is padded to 9 and followed by a blank, so for names of up to 9 characters the
// descriptions line up from the label's column 11.
ShortStr PackageLabel(const CatalogueNode* p, int w) {
  const ShortStr text = p->Text.null() ? p->Name : PadRight(p->Name, 9) + " " + StrRefText(p->Text);
  return Trim(text.left(w - 5));
}

// One row of the group or package panel: a blank, the state mark in brackets, the label. The
// current row is in one colour throughout: the cursor's when its panel has the focus, else
// the highlight's.
void DrawListRow(Kavelo& k, const CatalogueNode* item, uint8_t row, bool current, bool focused, const ShortStr& label,
                 int w) {
  Toolkit& tk = k.tk;
  const Theme& t = k.theme;
  GotoXY(tk, 1, row);
  SetTextBackground(tk, t.BoxBack);
  if (current && focused)
    tk.TextAttr = t.CursorAttr;
  else
    SetTextColor(tk, current ? t.HighlightFore : t.BoxFore);
  // The state indexes StateFore, so a value above 4 is drawn as state 0. StateMarks counts its
  // characters from 1, hence the + 1 below.
  const uint8_t state = item->State < 5 ? item->State : 0;
  WriteText(tk, " ");
  // The current row skips this and the later colour changes, which keeps it in the one colour
  // chosen above.
  if (!current) SetTextColor(tk, t.BracketFore);
  WriteText(tk, "[");
  if (!current) SetTextColor(tk, t.StateFore[state]);
  WriteText(tk, ShortStr(k.opt.StateMarks.at(state + 1)));
  if (!current) SetTextColor(tk, t.BracketFore);
  WriteText(tk, "]");
  if (!current) SetTextColor(tk, t.BoxFore);
  // Four columns are already written, so padding to w - 4 fills the row and wipes a longer label
  // drawn there before: with w = 20, 4 + 16.
  WriteText(tk, PadRight(" " + label, B(w - 4)));
}

// A description line that holds a rule is drawn as one line across the panel.
bool IsRuleLine(const ShortStr& T) { return T.view().find(CharString(kRuleChar, 10).view()) != std::string_view::npos; }

}  // namespace

void DrawGroups(Kavelo& k) {
  Catalogue& c = k.cat;
  MainView& v = k.view;
  const MainLayout L = LayoutOf(k);
  SetGroupPanel(k);
  v.GroupBottom = nullptr;
  // The index has to be read before DrawPackages runs at the end, because that takes the group's
  // packages from Children.
  if (c.CurrentGroup && c.CurrentGroup->NeedsLoad) ReadGroupIndex(k, c.CurrentGroup);
  const bool focused = v.FocusSection == FocusGroups;
  int row = 1;
  for (CatalogueNode* g = v.GroupTop; g && row <= L.lh; g = g->Next, ++row) {
    DrawListRow(k, g, B(row), g == c.CurrentGroup, focused, GroupLabel(g, L.gw), L.gw);
    v.GroupBottom = g;
  }
  SetMainArea(k);
  DrawPackages(k);
}

void DrawPackages(Kavelo& k) {
  Toolkit& tk = k.tk;
  Catalogue& c = k.cat;
  MainView& v = k.view;
  const MainLayout L = LayoutOf(k);
  SetTextColor(tk, k.theme.BoxFore);
  SetTextBackground(tk, k.theme.BoxBack);
  SetPackagePanel(k);
  if (!c.CurrentGroup) {
    SetMainArea(k);
    return;
  }
  // A null PackageFirst means that the package list has to be set up from the current group: the
  // cursor and the top go to its first package, and the last is found by walking the chain. For an
  // empty group all of them stay null, and the panel is just blanked.
  if (!v.PackageFirst) {
    c.CurrentPackage = c.CurrentGroup->Children;
    v.PackageFirst = v.PackageTop = c.CurrentPackage;
    v.PackageLast = c.CurrentPackage;
    while (v.PackageLast && v.PackageLast->Next) v.PackageLast = v.PackageLast->Next;
  }
  v.PackageBottom = nullptr;
  const bool focused = v.FocusSection == FocusPackages;
  const int w = L.PackageWidth();
  int row = 1;
  for (CatalogueNode* p = v.PackageTop; p && row <= L.lh; p = p->Next, ++row) {
    DrawListRow(k, p, B(row), p == c.CurrentPackage, focused, PackageLabel(p, w), w);
    v.PackageBottom = p;
  }
  SetTextColor(tk, k.theme.BoxFore);
  SetTextBackground(tk, k.theme.BoxBack);
  // Row still holds the first row not drawn, so a short list erases what a longer one left below
  // it.
  for (; row <= L.lh; ++row) {
    GotoXY(tk, 1, B(row));
    ClearToEol(tk);
  }
  SetMainArea(k);
  // The top line belongs to the package shown before; null makes DrawDescription start at the
  // first line of the current one.
  v.LineTop = v.LineBottom = nullptr;
  DrawDescription(k);
}

void DrawDescription(Kavelo& k) {
  Toolkit& tk = k.tk;
  const Theme& t = k.theme;
  MainView& v = k.view;
  const MainLayout L = LayoutOf(k);
  const bool focused = v.FocusSection == FocusDescription;
  const int dw = L.DescriptionWidth(), dh = L.DescriptionHeight();
  SetTextColor(tk, t.BoxFore);
  SetTextBackground(tk, t.BoxBack);
  SetTextColor(tk, focused ? t.DescFocusFore : t.DescFore);
  SetDescriptionPanel(k);
  v.LineBottom = nullptr;
  if (CatalogueNode* p = k.cat.CurrentPackage) {
    // Details are loaded on first display. Children can still be empty afterwards, which the next
    // test turns into the "No information" line.
    if (p->NeedsLoad || !p->Children) LoadFullDetails(k);
    if (!p->Children) {
      WriteText(tk, PadRight(" " + p->Name + " - No information", B(dw)));
      ClearToEol(tk);
    } else {
      CatalogueNode* first = p->Children;
      CatalogueNode* l = v.LineTop ? v.LineTop : first;
      v.LineTop = l;
      // When the view is scrolled so that its top is the second or third line, the heading has
      // begun above the window, so the flag is worked out from the links back to the first line.
      // Further down the loop an empty line ends the heading.
      bool heading = l->Prev && (l->Prev == first || l->Prev->Prev == first);
      for (int r = 1; l && r <= dh; ++r, l = l->Next) {
        const ShortStr text = StrRefText(l->Text);
        if (text.empty()) heading = false;
        if (l == first) {
          heading = true;
          SetTextColor(tk, focused ? t.DescTitleFocusFore : t.DescTitleFore);
        } else if (heading) {
          SetTextColor(tk, focused ? t.DescHeadFocusFore : t.DescHeadFore);
        } else {
          SetTextColor(tk, focused ? t.DescFocusFore : t.DescFore);
        }
        if (IsRuleLine(text)) {
          SetTextColor(tk, focused ? t.DescRuleFocusFore : t.DescRuleFore);
          SetDescriptionPanel(k, true);
          DrawLine(tk, 1, B(r), B(dw), 0);
          SetDescriptionPanel(k);
          // The cursor must be on row r again after the window changes, since the clearing loop at
          // the end starts from WhereY.
          GotoXY(tk, 1, B(r));
        } else {
          GotoXY(tk, 1, B(r));
          WriteText(tk, " " + text);
          ClearToEol(tk);
        }
        v.LineBottom = l;
      }
    }
  }
  // Clears the rows below the cursor: with dh = 8 and the last line on row 5, rows 6, 7 and 8.
  while (WhereY(tk) < dh) {
    GotoXY(tk, 1, B(WhereY(tk) + 1));
    ClearToEol(tk);
  }
  SetMainArea(k);
}

}  // namespace kavelo
