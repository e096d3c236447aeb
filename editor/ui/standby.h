// The standby indicator: a spinner that long loops step, drawn at most once per timer tick,
// and the screen restore before the program leaves the main window for good.
#pragma once

#include "editor/editor_state.h"

namespace kavelo {

struct Kavelo;

// One step of the indicator; the catalogue's loops reach it through Standby::Step.
void ShowStandby(Kavelo& k);
// Starts counting ticks afresh from the current tick.
void ResetStandby(Kavelo& k);
// Puts the screen back into a plain console state (not in Installer mode).
void RestoreScreen(Kavelo& k);
// The same in every run mode: the screen cleared to light grey on black, scrolling, the
// cursor as the program found it.
void ConsoleScreen(Kavelo& k);

// The spinner's characters; its length is read, not assumed.
inline constexpr char kSpinner[] = "/-\\|";

}  // namespace kavelo
