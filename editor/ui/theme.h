// The theme: every size and colour of KAVELO's screens, 34 one-byte fields in this order.
// Two sets are built in: the editor's own look and the installer's, whose frame and backdrop
// the installer's environment variables may override.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;

struct Theme {
  uint8_t MarginX = 1;
  uint8_t MarginY = 2;
  uint8_t GroupWidth = 18;
  uint8_t ListHeight = 8;
  uint8_t BoxAttr = 0x1F;
  uint8_t BoxFore = 15;
  uint8_t BoxBack = 1;
  uint8_t CursorAttr = 0x71;
  uint8_t HighlightFore = 10;
  uint8_t BackdropAttr = 0x07;
  uint8_t BackdropChar = 176;
  uint8_t DoubleFrame = 0;
  uint8_t Shadow = 0;
  uint8_t TitleAttr = 0x70;
  uint8_t VersionAttr = 0x74;
  uint8_t StatusAttr = 0x08;
  uint8_t StatusWarnAttr = 0x07;
  uint8_t BracketFore = 8;
  uint8_t DescFore = 7;
  uint8_t DescFocusFore = 15;
  uint8_t DescTitleFore = 2;
  uint8_t DescTitleFocusFore = 10;
  uint8_t DescHeadFore = 3;
  uint8_t DescHeadFocusFore = 11;
  uint8_t DescRuleFore = 6;
  uint8_t DescRuleFocusFore = 14;
  uint8_t StandbyAttr = 0x0E;
  uint8_t StateFore[5] = {7, 15, 14, 11, 12};
  uint8_t InstallAttr = 0x1A;
  uint8_t RemoveAttr = 0x4E;

  friend bool operator==(const Theme&, const Theme&) = default;
};
static_assert(sizeof(Theme) == 34, "the theme is 34 one-byte fields");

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
