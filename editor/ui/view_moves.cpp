// Moving the main window's view: the cursor of a list moves freely inside the visible rows, and
// the view scrolls one row whenever the cursor crosses its top or bottom edge. A page move is
// N single steps.
#include "editor/kavelo.h"
#include "editor/ui/main_window.h"

namespace kavelo {

namespace {

CatalogueNode* Neighbour(CatalogueNode* n, bool down) { return n ? (down ? n->Next : n->Prev) : nullptr; }

// N single steps of a list cursor towards `end`, where it stops; a step off the view's edge
// takes the view (its first and last rows) one row along.
void StepCursor(CatalogueNode*& cursor, CatalogueNode* end, CatalogueNode*& top, CatalogueNode*& bottom, int16_t N,
                bool down) {
  for (int i = 0; i < N && cursor && cursor != end; ++i) {
    if (cursor == (down ? bottom : top)) {
      top = Neighbour(top, down);
      bottom = Neighbour(bottom, down);
    }
    cursor = Neighbour(cursor, down);
  }
}

void MoveGroup(Kavelo& k, int16_t N, bool down) {
  Catalogue& c = k.cat;
  StepCursor(c.CurrentGroup, down ? c.GroupListTail : c.GroupList, k.view.GroupTop, k.view.GroupBottom, N, down);
  k.view.PackageFirst = nullptr;
  DrawGroups(k);
}

void MovePackage(Kavelo& k, int16_t N, bool down) {
  MainView& v = k.view;
  StepCursor(k.cat.CurrentPackage, down ? v.PackageLast : v.PackageFirst, v.PackageTop, v.PackageBottom, N, down);
  DrawPackages(k);
}

}  // namespace

void GroupUp(Kavelo& k, int16_t N) { MoveGroup(k, N, false); }
void GroupDown(Kavelo& k, int16_t N) { MoveGroup(k, N, true); }
void PackageUp(Kavelo& k, int16_t N) { MovePackage(k, N, false); }
void PackageDown(Kavelo& k, int16_t N) { MovePackage(k, N, true); }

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
