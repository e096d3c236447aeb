// The pending changes: the view of what OK would do (keys v and V) and the clearing of every
// change since the start (keys c and C).
#pragma once

namespace kavelo {

struct Kavelo;

// Lists every remove and install that OK would run in Manager mode (the plan of
// package_plan.h: the changed packages and the start-up update selection), the changed
// packages' actions in Installer mode, in a scrolling view inside the main box, then draws
// the main window again.
void PendingChangesView(Kavelo& k);
// Every package's State goes back to its CommittedState; the group panel is drawn again.
void ClearChanges(Kavelo& k);

}  // namespace kavelo
