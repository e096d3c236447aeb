// The theme (its record is in editor/editor_state.h). Two sets are built in: the editor's own
// look and the installer's, whose frame and backdrop the installer's environment variables may
// override.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"

namespace kavelo {

struct Kavelo;

// The editor's own look (Manager, Lists and Config modes).
Theme BuiltInTheme();
// The installer's look (Installer mode), before the environment overrides.
Theme InstallerTheme();

// The number named by the environment variable Name (a colour name, decimal, or hexadecimal
// as $1F or 0x1F), or Default when it is unset or blank; 0 when it is no valid number.
int16_t ThemeColour(Kavelo& k, const ShortStr& Name, int16_t Default);
// The upper-case, trimmed text of the environment variable Name, or of Default when empty.
ShortStr ThemeText(Kavelo& k, const ShortStr& Name, const ShortStr& Default);
// Fills k.theme for the run mode.
void LoadTheme(Kavelo& k);

}  // namespace kavelo
