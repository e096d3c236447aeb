// The editor's records of the program-wide state: the options and run mode, the theme, the
// standby indicator, the text pager and the main window's view. The catalogue reads the first
// three, so they sit below it; the editor (editor/ui) fills them in: ReadCommandLine,
// LoadTheme, ShowStandby, PagedLine, the main window's moves.
#pragma once

#include <cstdint>

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;
struct CatalogueNode;

// --- options and run mode ------------------------------------------------------------------

enum RunMode : uint8_t { Installer = 0, Manager = 1, Lists = 2, Config = 3 };

// The marks shown for State values 0 to 4.
inline constexpr const char* kPackageMarks = " +XUR";
inline constexpr const char* kListMarks = " +BAe";

struct EditorOptions {
  ShortStr StateMarks = kPackageMarks;  // 5 characters, index = State
  kavelo::RunMode RunMode = Manager;
  bool ShowFiles = true;
  bool AutoUpdate = false;
  bool UpdateToggle = false;

  ShortStr SettingsDir;  // the installer's settings directory ending in "\", or ""
  ShortStr EditPath;     // the file name offered by the load and save prompts
  bool IncludeRemovals = false;
};

// --- theme ---------------------------------------------------------------------------------

// Every size and colour of KAVELO's screens, 34 one-byte fields in this order. The defaults are
// the editor's own look (BuiltInTheme).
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

// --- standby indicator ---------------------------------------------------------------------

struct Standby {
  bool StartupBusy = false;
  int32_t StandbyTicks = 0;
  uint32_t StandbyLastTick = 0;
  uint16_t SavedCursorShape = 0x0607;
  // One step of the indicator (ShowStandby), which the editor's start-up installs here for the
  // long loops of the catalogue; until then the steps show nothing.
  void (*Step)(Kavelo&) = nullptr;
};

// --- text pager ----------------------------------------------------------------------------

struct Pager {
  int16_t PagerOffset = 0;  // index of the first line shown in a scrolling view
  int16_t PagerLine = 0;    // index of the next line to place
  bool PagerMore = false;   // the last line placed fell below the window
  bool PagerPaged = false;  // paged console output instead of a scrolling view
};

// --- main window view ----------------------------------------------------------------------

// The part of the main window that has the focus.
enum : int16_t { FocusGroups = 0, FocusPackages = 1, FocusDescription = 2, FocusOk = 3, FocusCancel = 4 };

// The focus and the view cursors of the main window's three panels.
struct MainView {
  int16_t FocusSection = FocusGroups;
  CatalogueNode* GroupTop = nullptr;       // first group shown
  CatalogueNode* GroupBottom = nullptr;    // last group drawn
  CatalogueNode* PackageFirst = nullptr;   // first package of the shown group; null: start again
  CatalogueNode* PackageTop = nullptr;     // first package drawn
  CatalogueNode* PackageBottom = nullptr;  // last package drawn
  CatalogueNode* PackageLast = nullptr;    // last package of the shown group
  CatalogueNode* LineTop = nullptr;        // first description line drawn; null: from the first
  CatalogueNode* LineBottom = nullptr;     // last description line drawn
};

}  // namespace kavelo
