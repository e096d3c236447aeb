/*
 * Steps the State of packages by mode-dependent rules and keeps the group marks in line with them.
 * Changes touch State alone until CommitStates copies it to CommittedState, the base against which
 * pending changes are measured. Work over many packages goes through WalkPackages, which moves the
 * catalogue's cursors along.
 */
#include "editor/ui/selection.h"

#include "editor/catalogue/metadata.h"
#include "editor/kavelo.h"
#include "editor/ui/main_window.h"
#include "editor/ui/standby.h"

namespace kavelo {

namespace {

bool ListMode(const Kavelo& k) { return k.opt.RunMode == Lists || k.opt.RunMode == Config; }

// The list cycle: blank, B, A, e in Lists mode; blank, B, A in Config mode.
uint8_t NextListState(const Kavelo& k, uint8_t s) {
  if (s == StateOff) return StateOn;
  if (s == StateOn) return StateUpdate;
  if (s == StateUpdate) return k.opt.RunMode == Config ? StateOff : StateReplace;
  return StateOff;
}

// The state a package with differing versions takes when it is marked for the media's one.
uint8_t ReplacementState(const CatalogueNode* P) { return MediaVersionNewer(P) ? StateUpdate : StateReplace; }

}  // namespace

// The cursors move with the walk because UpdateGroupState and LoadPackageDetails take no node and
// get just k. An Each that moves them itself would upset those calls.
void WalkPackages(Kavelo& k, bool AllGroups, bool UpdateGroups, const std::function<void(CatalogueNode*)>& Each) {
  Catalogue& c = k.cat;
  CatalogueNode* const group = c.CurrentGroup;
  CatalogueNode* const package = c.CurrentPackage;
  for (CatalogueNode* g = AllGroups ? c.GroupList : group; g; g = AllGroups ? g->Next : nullptr) {
    c.CurrentGroup = g;
    for (CatalogueNode* p = g->Children; p; p = p->Next) {
      c.CurrentPackage = p;
      ShowStandby(k);
      Each(p);
    }
    if (UpdateGroups) UpdateGroupState(k);
  }
  c.CurrentGroup = group;
  c.CurrentPackage = package;
}

void TogglePackage(Kavelo& k) {
  CatalogueNode* p = k.cat.CurrentPackage;
  if (!p) return;
  if (ListMode(k)) {
    p->State = NextListState(k, p->State);
  } else if (!p->Locked) {
    // In Manager mode a package with differing versions steps off, on, update or replace, off;
    // others just switch between off and on.
    if (p->State == StateOff)
      p->State = StateOn;
    else if (p->State == StateOn && k.opt.RunMode == Manager && VersionsDiffer(p))
      p->State = ReplacementState(p);
    else
      p->State = StateOff;
  }
  UpdateGroupState(k);
  DrawGroups(k);
}

void ToggleGroup(Kavelo& k) {
  CatalogueNode* g = k.cat.CurrentGroup;
  if (!g) return;
  uint8_t state = g->State == StateOn ? StateOff : StateOn;  // a mixed group becomes X
  if (ListMode(k)) state = NextListState(k, g->State);
  g->State = state;
  for (CatalogueNode* p = g->Children; p; p = p->Next) {
    ShowStandby(k);
    // A locked package can't be switched off with its group, but it does take the other states.
    if (!(p->Locked && state == StateOff)) p->State = state;
  }
  // Locked packages may have kept their state, so the group's own is worked out again from its
  // packages.
  UpdateGroupState(k);
  DrawGroups(k);
}

void ToggleUpdates(Kavelo& k, bool AllGroups) {
  k.opt.UpdateToggle = !k.opt.UpdateToggle;
  WalkPackages(k, AllGroups, true, [&](CatalogueNode* p) {
    // Details are loaded once per package, before VersionsDiffer is asked, and the flag spares
    // later toggles the loading.
    if (!p->VersionsChecked) {
      LoadPackageDetails(k, false);
      p->VersionsChecked = true;
    }
    if (VersionsDiffer(p) && p->State != StateReplace && !p->Locked)
      p->State = k.opt.UpdateToggle && MediaVersionNewer(p) ? StateUpdate : StateOn;
  });
  DrawGroups(k);
}

void CommitStates(Kavelo& k) {
  // State itself doesn't change here, so the group states need no update.
  WalkPackages(k, true, false, [](CatalogueNode* p) { p->CommittedState = p->State; });
}

}  // namespace kavelo
