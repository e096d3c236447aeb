// The main window: one framed box on a patterned backdrop, split into the group, package and
// description panels, with OK and Cancel on the frame's bottom edge, a title line above and a
// status line below. Every position follows from the screen size and the theme. The view
// cursors (MainView) decide what the panels show; the moves here change them.
#pragma once

#include <cstdint>

namespace kavelo {

struct Kavelo;

// The screen's and the theme's measures the layout is made of: MX and MY are the last column
// and row (0-based: 79 and 24 on 80 x 25), mx and my the margins, gw the group panel's width
// and lh the lists' height.
struct MainLayout {
  int MX, MY, mx, my, gw, lh;
  int PackageWidth() const { return MX - 2 * mx - gw - 2; }
  int DescriptionWidth() const { return MX - 2 * mx - 1; }
  int DescriptionHeight() const { return MY - 2 * my - lh; }
  int OkColumn() const { return MX - mx - 25; }
  int ButtonRow() const { return MY - my + 2; }
};
MainLayout LayoutOf(const Kavelo& k);

// The window every drawing routine leaves behind: rows 2 to MY+1, the whole width.
void SetMainArea(Kavelo& k);

void DrawBackdrop(Kavelo& k);
void DrawFrame(Kavelo& k);
void DrawTitle(Kavelo& k);
void DrawStatus(Kavelo& k);
void DrawButtons(Kavelo& k);
void DrawGroups(Kavelo& k);
void DrawPackages(Kavelo& k);
void DrawDescription(Kavelo& k);
// The whole main window again, after a view or a prompt.
void RedrawMain(Kavelo& k);

// Moves by N items (N > 0), stopping early at the end of the list, then draws the panel.
void GroupUp(Kavelo& k, int16_t N);
void GroupDown(Kavelo& k, int16_t N);
void PackageUp(Kavelo& k, int16_t N);
void PackageDown(Kavelo& k, int16_t N);
void LinesUp(Kavelo& k, int16_t N);
void LinesDown(Kavelo& k, int16_t N);

}  // namespace kavelo
