// KAVELO's help text: the /HELP and /? console output, and the help view in the main window.
#pragma once

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;

// One two-column entry: the key column from column 5, the text from column 22, continuation
// lines indented to it.
void HelpItem(Kavelo& k, const ShortStr& Key, ShortStr T);

// The three parts of the help text, through the pager. The usage part writes nothing in
// Installer mode.
void WriteHelpAbout(Kavelo& k);
void WriteHelpUsage(Kavelo& k);
void WriteHelpKeys(Kavelo& k);
// All three in order.
void WriteHelpText(Kavelo& k);

// The /HELP output, paged on the console; ends the program with exit code 0.
[[noreturn]] void ShowHelpAndExit(Kavelo& k);

// The help view inside the main box (keys h, H and F1), until a key closes it; then the main
// window is drawn again.
void HelpView(Kavelo& k);

}  // namespace kavelo
