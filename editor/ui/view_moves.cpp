// Moving the main window's view: the cursor of a list moves freely inside the visible rows, and
// the view scrolls one row whenever the cursor crosses its top or bottom edge. A page move is
// N single steps.
#include "editor/kavelo.h"
#include "editor/ui/main_window.h"

namespace kavelo {

namespace {

CatalogueNode* PrevOf(CatalogueNode* n) { return n ? n->Prev : nullptr; }
CatalogueNode* NextOf(CatalogueNode* n) { return n ? n->Next : nullptr; }

}  // namespace

void GroupUp(Kavelo& k, int16_t N) {
  Catalogue& c = k.cat;
  MainView& v = k.view;
  for (int i = 0; i < N && c.CurrentGroup && c.CurrentGroup != c.GroupList; ++i) {
    if (c.CurrentGroup == v.GroupTop) {
      v.GroupTop = PrevOf(v.GroupTop);
      v.GroupBottom = PrevOf(v.GroupBottom);
    }
    c.CurrentGroup = c.CurrentGroup->Prev;
  }
  v.PackageFirst = nullptr;
  DrawGroups(k);
}

void GroupDown(Kavelo& k, int16_t N) {
  Catalogue& c = k.cat;
  MainView& v = k.view;
  for (int i = 0; i < N && c.CurrentGroup && c.CurrentGroup != c.GroupListTail; ++i) {
    if (c.CurrentGroup == v.GroupBottom) {
      v.GroupTop = NextOf(v.GroupTop);
      v.GroupBottom = NextOf(v.GroupBottom);
    }
    c.CurrentGroup = c.CurrentGroup->Next;
  }
  v.PackageFirst = nullptr;
  DrawGroups(k);
}

void PackageUp(Kavelo& k, int16_t N) {
  Catalogue& c = k.cat;
  MainView& v = k.view;
  for (int i = 0; i < N && c.CurrentPackage && c.CurrentPackage != v.PackageFirst; ++i) {
    if (c.CurrentPackage == v.PackageTop) {
      v.PackageTop = PrevOf(v.PackageTop);
      v.PackageBottom = PrevOf(v.PackageBottom);
    }
    c.CurrentPackage = c.CurrentPackage->Prev;
  }
  DrawPackages(k);
}

void PackageDown(Kavelo& k, int16_t N) {
  Catalogue& c = k.cat;
  MainView& v = k.view;
  for (int i = 0; i < N && c.CurrentPackage && c.CurrentPackage != v.PackageLast; ++i) {
    if (c.CurrentPackage == v.PackageBottom) {
      v.PackageTop = NextOf(v.PackageTop);
      v.PackageBottom = NextOf(v.PackageBottom);
    }
    c.CurrentPackage = c.CurrentPackage->Next;
  }
  DrawPackages(k);
}

void LinesUp(Kavelo& k, int16_t N) {
  MainView& v = k.view;
  if (!v.LineTop) return;
  for (int i = 0; i < N && v.LineTop->Prev; ++i) v.LineTop = v.LineTop->Prev;
  DrawDescription(k);
}

void LinesDown(Kavelo& k, int16_t N) {
  MainView& v = k.view;
  if (!v.LineBottom) return;
  for (int i = 0; i < N && v.LineBottom->Next; ++i) {
    v.LineTop = v.LineTop->Next;
    v.LineBottom = v.LineBottom->Next;
  }
  DrawDescription(k);
}

}  // namespace kavelo
