// The selection rules of the main window: how a key steps the State of a package or a whole
// group in each run mode, the update selection, and the starting point of pending changes.
#pragma once

namespace kavelo {

struct Kavelo;

// Steps CurrentPackage's State, then draws the group panel again.
void TogglePackage(Kavelo& k);
// Steps CurrentGroup's State and gives it to the group's packages, then draws the group panel.
void ToggleGroup(Kavelo& k);
// Flips UpdateToggle, then marks the packages with differing versions of all groups (or of
// CurrentGroup) for update or back to installed; draws the group panel.
void ToggleUpdates(Kavelo& k, bool AllGroups);
// Every package's CommittedState becomes its State.
void CommitStates(Kavelo& k);

// The cursors of a walk over the catalogue: saved on construction, put back on destruction.
struct CursorKeeper {
  explicit CursorKeeper(Kavelo& k);
  ~CursorKeeper();
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  Kavelo& k_;
  struct CatalogueNode* group_;
  struct CatalogueNode* package_;
};

}  // namespace kavelo
