#include <gtest/gtest.h>

#include "editor/ui/standby.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

// Sets the BIOS tick count as the timer interrupt would.
void SetTicks(Kavelo& k, uint32_t t) { k.m.mem().wd(0x46C, t); }

char CellChar(Kavelo& k, int x, int y) { return char(k.m.mem().rb(0xB8000u + uint32_t((y * 80 + x) * 2))); }

TEST(ShowStandby, StartupSpinnerAfterTheMessageOnceATick) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    k.standby.StartupBusy = true;
    ClearWindow(k.tk);
    GotoXY(k.tk, 1, 1);
    WriteText(k.tk, "Please standby...");
    const int at = 17;  // the column after the message
    SetTicks(k, 100);
    ResetStandby(k);
    std::string seen;
    for (uint32_t t = 101; t <= 110; ++t) {
      SetTicks(k, t);
      for (int i = 0; i < 5; ++i) ShowStandby(k);  // many calls within one tick count once
      seen += CellChar(k, at, 0) == ' ' ? '.' : CellChar(k, at, 0);
      EXPECT_EQ(CellChar(k, at + 1, 0), ' ');  // always over the same cell
    }
    // nothing on the first tick, "/" on the second, then a new character every second tick
    EXPECT_EQ(seen, ".//--\\\\||/");
    EXPECT_EQ(k.standby.StandbyTicks, 10);
  });
}

TEST(ShowStandby, MainWindowFormAfterTheSeventhTick) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    k.standby.StartupBusy = false;
    SetWindow(k.tk, 5, 5, 20, 10);
    GotoXY(k.tk, 3, 2);
    k.tk.TextAttr = 0x1F;
    SetTicks(k, 0);
    ResetStandby(k);
    for (uint32_t t = 1; t <= 6; ++t) {
      SetTicks(k, t);
      ShowStandby(k);
    }
    EXPECT_EQ(CellChar(k, 1, 24), ' ');  // short work shows nothing
    SetTicks(k, 7);
    ShowStandby(k);
    EXPECT_EQ(CellChar(k, 1, 24), 'S');
    EXPECT_EQ(CellAttr(k, 1, 24), k.theme.StandbyAttr);
    EXPECT_EQ(CellChar(k, 9, 24), '/');
    SetTicks(k, 8);
    ShowStandby(k);
    EXPECT_EQ(CellChar(k, 9, 24), '/');
    SetTicks(k, 20);  // the ninth tick seen, however far the count jumped
    ShowStandby(k);
    EXPECT_EQ(CellChar(k, 9, 24), '-');
    EXPECT_EQ(CellChar(k, 1, 24), 'S');
    // the window, the cursor and the colour are as before
    EXPECT_EQ(k.tk.WindowMin, (CellPos{4, 4}));
    EXPECT_EQ(k.tk.WindowMax, (CellPos{19, 9}));
    EXPECT_EQ(WhereX(k.tk), 3);
    EXPECT_EQ(WhereY(k.tk), 2);
    EXPECT_EQ(k.tk.TextAttr, 0x1F);
  });
}

TEST(ShowStandby, InstallerModeDrawsNothing) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    k.opt.RunMode = RunMode::Installer;
    for (bool busy : {true, false}) {
      k.standby.StartupBusy = busy;
      ClearWindow(k.tk);
      for (uint32_t t = 1; t < 20; ++t) {
        SetTicks(k, t);
        ShowStandby(k);
      }
      for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(CellChar(k, x, 0), ' ');
        EXPECT_EQ(CellChar(k, x, 24), ' ');
      }
    }
  });
}

TEST(RestoreScreen, PlainConsoleOrUntouchedInInstallerMode) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    k.standby.SavedCursorShape = 0x0607;
    HideCursor(k.tk);
    k.tk.TextAttr = 0x4F;
    WriteText(k.tk, "menu");
    k.tk.CursorFollows = k.tk.ScrollAtBottom = false;
    k.opt.RunMode = RunMode::Installer;
    RestoreScreen(k);
    EXPECT_EQ(CellChar(k, 0, 0), 'm');
    EXPECT_EQ(GetCursorShape(k.tk), 0x0607);  // only the cursor the scan hid comes back
    EXPECT_FALSE(k.tk.ScrollAtBottom);
    k.opt.RunMode = RunMode::Manager;
    SetWindow(k.tk, 3, 3, 10, 10);
    RestoreScreen(k);
    EXPECT_EQ(CellChar(k, 0, 0), ' ');
    EXPECT_EQ(CellAttr(k, 0, 0), 0x07);
    EXPECT_EQ(CellAttr(k, 79, 24), 0x07);
    EXPECT_EQ(GetCursorShape(k.tk), 0x0607);
    EXPECT_TRUE(k.tk.CursorFollows);
    EXPECT_TRUE(k.tk.ScrollAtBottom);
    EXPECT_EQ(k.tk.WindowMin, (CellPos{0, 0}));
    EXPECT_EQ(k.tk.WindowMax, (CellPos{79, 24}));
  });
}

}  // namespace
}  // namespace kavelo::testing
