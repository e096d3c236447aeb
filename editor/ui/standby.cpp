// The standby indicator and the screen restore.
#include "editor/ui/standby.h"

#include "editor/kavelo.h"
#include "editor/toolkit/screen.h"

namespace kavelo {

namespace {

uint32_t BiosTicks(Kavelo& k) { return k.m.mem().rd(pc::FarPtr(0x0040, 0x006C)); }

ShortStr SpinnerChar(int32_t step) {
  const int n = int(sizeof(kSpinner) - 1);
  return ShortStr(kSpinner[(step / 2) % n]);
}

// A step in a new tick: the spinner moves. Kept out of ShowStandby, which the loops call on
// every pass, so that a pass with nothing to draw stays a short test.
[[gnu::noinline]] void StepTick(Kavelo& k, uint32_t t) {
  Standby& s = k.standby;
  s.StandbyLastTick = t;
  ++s.StandbyTicks;
  Toolkit& tk = k.tk;
  if (s.StartupBusy) {
    if (s.StandbyTicks < 2) return;
    if (s.StandbyTicks > 2) GotoXY(tk, uint8_t(WhereX(tk) - 1), WhereY(tk));
    WriteText(tk, SpinnerChar(s.StandbyTicks - 2));
    return;
  }
  if (s.StandbyTicks <= 6) return;
  const auto winMin = tk.WindowMin, winMax = tk.WindowMax;
  const uint8_t x = WhereX(tk), y = WhereY(tk);
  const uint8_t attr = tk.TextAttr;
  SetWindow(tk, 1, 2, uint8_t(tk.ScreenMax.x + 1), uint8_t(tk.ScreenMax.y + 1));
  GotoXY(tk, 1, uint8_t(tk.ScreenMax.y));
  tk.TextAttr = k.theme.StandbyAttr;
  if (s.StandbyTicks == 7) {
    WriteText(tk, " Standby");
    ClearToEol(tk);
  }
  GotoXY(tk, 10, uint8_t(tk.ScreenMax.y));
  WriteText(tk, SpinnerChar(s.StandbyTicks - 7));
  SetWindow(tk, uint8_t(winMin.x + 1), uint8_t(winMin.y + 1), uint8_t(winMax.x + 1), uint8_t(winMax.y + 1));
  GotoXY(tk, x, y);
  tk.TextAttr = attr;
}

}  // namespace

void ShowStandby(Kavelo& k) {
  if (k.opt.RunMode == RunMode::Installer) return;
  const uint32_t t = BiosTicks(k);
  if (t != k.standby.StandbyLastTick) StepTick(k, t);
}

void ResetStandby(Kavelo& k) {
  k.standby.StandbyTicks = 0;
  k.standby.StandbyLastTick = BiosTicks(k);
}

void RestoreScreen(Kavelo& k) {
  if (k.opt.RunMode == RunMode::Installer) {  // the screen stays for the installer, the cursor comes back
    SetCursorShape(k.tk, k.standby.SavedCursorShape);
    return;
  }
  ConsoleScreen(k);
}

void ConsoleScreen(Kavelo& k) {
  Toolkit& tk = k.tk;
  tk.TextAttr = 7;
  SetWindow(tk, 1, 1, uint8_t(tk.ScreenMax.x + 1), uint8_t(tk.ScreenMax.y + 1));
  tk.CursorFollows = true;
  tk.ScrollAtBottom = true;
  ClearWindow(tk);
  SetCursorShape(tk, k.standby.SavedCursorShape);
}

}  // namespace kavelo
