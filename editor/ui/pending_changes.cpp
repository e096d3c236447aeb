#include "editor/ui/pending_changes.h"

#include "editor/kavelo.h"
#include "editor/services/strings.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/package_plan.h"
#include "editor/ui/pager.h"
#include "editor/ui/selection.h"
#include "editor/ui/text_view.h"

namespace kavelo {

namespace {

void BoxColours(Kavelo& k) {
  SetTextColor(k.tk, k.theme.BoxFore);
  SetTextBackground(k.tk, k.theme.BoxBack);
}

// One pass of the view: the heading, a line for every remove and install that OK will run (the
// same plan as OK's, so also the start-up update selection's), the count. In Installer mode,
// where OK hands the selection to the installer, the changed packages' actions.
void WritePendingChanges(Kavelo& k) {
  Pager& pg = k.pager;
  pg.PagerLine = 0;
  pg.PagerMore = false;
  BoxColours(k);
  PagedLine(k, "Pending package changes: ");
  PagedLine(k, "");
  int32_t n = 0;
  ActionPlan plan;
  const bool manager = k.opt.RunMode == Manager;
  for (CatalogueNode* g = k.cat.GroupList; g && !pg.PagerMore; g = g->Next) {
    for (CatalogueNode* p = g->Children; p; p = p->Next) {
      // In Installer mode OK runs nothing: the view shows the changes since the start.
      if (!manager && p->State == p->CommittedState) continue;
      const PlannedActions a = PlanPackage(k, plan, g, p);
      if (a.TooLong) {
        k.tk.TextAttr = k.theme.RemoveAttr;
        PagedLine(k, " " + TooLongText(p, a));
      }
      if (a.Remove) {
        k.tk.TextAttr = k.theme.RemoveAttr;
        PagedLine(k, " remove " + p->Name);
        ++n;
      }
      if (a.Install) {
        k.tk.TextAttr = k.theme.InstallAttr;
        PagedLine(k, " install " + LowerCase(MediaArchivePath(k, g, p)));
        ++n;
      }
    }
  }
  BoxColours(k);
  if (n > 0) {
    PagedLine(k, "");
    PagedLine(k, n == 1 ? ShortStr("1 change.") : IntToStr(n) + " changes.");
  } else {
    PagedLine(k, "No changes.");
  }
  PagedLine(k, "");
}

}  // namespace

void PendingChangesView(Kavelo& k) {
  OpenTextView(k);
  do {
    WritePendingChanges(k);
  } while (!TextViewKey(k));
  RedrawMain(k);
}

void ClearChanges(Kavelo& k) {
  WalkPackages(k, true, true, [](CatalogueNode* p) { p->State = p->CommittedState; });
  DrawGroups(k);
}

}  // namespace kavelo
