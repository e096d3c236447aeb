// The theme: the two built-in sets and the installer's environment overrides.
#include "editor/ui/theme.h"

#include "editor/kavelo.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"

namespace kavelo {

namespace {

// The position of a name is the colour number ThemeColour returns, BLACK 0 to WHITE 15, so the
// order must stay.
constexpr const char* kColourNames[16] = {
    "BLACK",    "BLUE",      "GREEN",      "CYAN",      "RED",      "MAGENTA",      "BROWN",  "GRAY",
    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED", "LIGHTMAGENTA", "YELLOW", "WHITE"};

bool Contains(const ShortStr& s, std::string_view word) { return s.view().find(word) != std::string_view::npos; }

}  // namespace

Theme BuiltInTheme() { return Theme{}; }

// Fields not set here keep the defaults of Theme.
Theme InstallerTheme() {
  Theme t;
  t.MarginX = 5;
  t.MarginY = 4;
  t.BoxAttr = 0x4F;
  t.BoxBack = 4;
  t.CursorAttr = 0x1E;
  t.DoubleFrame = 1;
  t.Shadow = 1;
  t.TitleAttr = 0x4F;
  t.VersionAttr = 0x4E;
  t.StatusAttr = 0x47;
  t.StatusWarnAttr = 0x4F;
  t.StandbyAttr = 0x1C;
  const uint8_t marks[5] = {7, 15, 15, 14, 14};
  for (int i = 0; i < 5; ++i) t.StateFore[i] = marks[i];
  t.InstallAttr = 0x4F;
  return t;
}

int16_t ThemeColour(Kavelo& k, const ShortStr& Name, int16_t Default) {
  ShortStr v = UpperCase(Trim(GetEnv(k.svc, Name)));
  if (v.empty()) return Default;
  // A C-style hexadecimal number is rewritten in the Pascal form before the conversion: 0x1F,
  // already upper-cased to 0X1F, becomes $1F.
  if (v.at(1) == '0' && v.at(2) == 'X') {
    v.erase(1, 2);
    v.insert("$", 1);
  }
  for (int i = 0; i < 16; ++i)
    if (v == kColourNames[i]) return int16_t(i);
  return int16_t(StrToInt(v));
}

ShortStr ThemeText(Kavelo& k, const ShortStr& Name, const ShortStr& Default) {
  ShortStr v = Trim(UpperCase(GetEnv(k.svc, Name)));
  // The default is upper-cased like the variable's text, because Contains compares
  // case-sensitively with words in capitals.
  if (v.empty()) v = UpperCase(Default);
  return v;
}

// RunMode must be set before this call, and outside Installer mode the environment is not
// consulted.
void LoadTheme(Kavelo& k) {
  if (k.opt.RunMode != RunMode::Installer) {
    k.theme = BuiltInTheme();
    // A monochrome adapter shows no dark grey (08h is not displayed at all there): its status
    // line is in normal intensity, and its warnings bright, so that both can be read.
    if (k.tk.TextModeActive && k.tk.VideoSeg == 0xB000) {
      k.theme.StatusAttr = 0x07;
      k.theme.StatusWarnAttr = 0x0F;
    }
    return;
  }
  Theme& t = k.theme;
  // The installer set goes in first, so that each field can serve as the default of its own
  // variable below.
  t = InstallerTheme();
  t.BoxFore = uint8_t(ThemeColour(k, "TFF", t.BoxFore));
  t.BoxBack = uint8_t(ThemeColour(k, "TFB", t.BoxBack));
  // Rebuilt from the two colours just read, background in the high four bits: 15 on 4 gives 4Fh.
  t.BoxAttr = uint8_t(t.BoxFore | (t.BoxBack * 16));
  t.CursorAttr = uint8_t(ThemeColour(k, "TFC", t.CursorAttr));
  t.HighlightFore = uint8_t(ThemeColour(k, "TFH", t.HighlightFore));
  // Each half falls back on its own part of the old value, so setting TSF alone leaves the
  // background as it was.
  t.BackdropAttr =
      uint8_t(ThemeColour(k, "TSB", t.BackdropAttr / 16) * 16 + ThemeColour(k, "TSF", t.BackdropAttr & 0x0F));
  t.BackdropChar = uint8_t(ThemeColour(k, "TSC", t.BackdropChar));
  // A text that is set replaces both defaults: "double" alone gives the double frame without a
  // shadow.
  ShortStr s = ThemeText(k, "TFS", "double shadow");
  t.DoubleFrame = Contains(s, "DOUBLE");
  t.Shadow = Contains(s, "SHADOW");
}

}  // namespace kavelo
