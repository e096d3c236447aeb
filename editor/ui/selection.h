// The selection rules of the main window: how a key steps the State of a package or a whole
// group in each run mode, the update selection, and the starting point of pending changes.
#pragma once

#include <functional>

namespace kavelo {

struct Kavelo;
struct CatalogueNode;

// Steps CurrentPackage's State, then draws the group panel again.
void TogglePackage(Kavelo& k);
// Steps CurrentGroup's State and gives it to the group's packages, then draws the group panel.
void ToggleGroup(Kavelo& k);
// Flips UpdateToggle, then marks the packages with differing versions of all groups (or of
// CurrentGroup) for update or back to installed; draws the group panel.
void ToggleUpdates(Kavelo& k, bool AllGroups);
// Every package's CommittedState becomes its State.
void CommitStates(Kavelo& k);

// A walk over the packages of every group (or of CurrentGroup alone), in order, with
// CurrentGroup and CurrentPackage as its cursors, which it puts back at the end. It steps the
// standby indicator before each package and, with UpdateGroups, sets each group's state from
// its packages when they are done.
void WalkPackages(Kavelo& k, bool AllGroups, bool UpdateGroups, const std::function<void(CatalogueNode*)>& Each);

}  // namespace kavelo
