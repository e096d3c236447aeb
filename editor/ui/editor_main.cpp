#include "editor/ui/editor_main.h"

#include "editor/ui/exit_codes.h"

#include "editor/catalogue/scan.h"
#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/toolkit/events.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/batch_output.h"
#include "editor/ui/help.h"
#include "editor/ui/main_window.h"
#include "editor/ui/options.h"
#include "editor/ui/package_lists.h"
#include "editor/ui/pending_changes.h"
#include "editor/ui/prompts.h"
#include "editor/ui/selection.h"
#include "editor/ui/standby.h"
#include "editor/ui/theme.h"
#include "editor/ui/wait_event.h"

namespace kavelo {

namespace {

// Key codes of the main window.
enum : uint16_t {
  kCtrlC = 3,
  kTab = 9,
  kCtrlEnter = 10,
  kEnter = 13,
  kEsc = 27,
  kSpace = 32,
  // From here on the low byte is zero and the high byte is the BIOS scan code, so these codes
  // cannot collide with typed characters such as 'h'.
  kShiftTab = 0x0F00,
  kF1 = 0x3B00,
  kUp = 0x4800,
  kPgUp = 0x4900,
  kLeft = 0x4B00,
  kRight = 0x4D00,
  kDown = 0x5000,
  kPgDn = 0x5100,
};

constexpr int16_t kSections = 5;

bool EditsChanges(const Kavelo& k) { return k.opt.RunMode == Installer || k.opt.RunMode == Manager; }

// The screen is restored first because Halt does not come back; callers rely on that and put no
// break after the call.
[[noreturn]] void LeaveWith(Kavelo& k, uint8_t exitCode) {
  RestoreScreen(k);
  Halt(k.m, exitCode);
}

// Up (Down) by N in the focused panel; nothing on the buttons.
void MoveInPanel(Kavelo& k, bool down, int16_t N) {
  switch (k.view.FocusSection) {
    case FocusGroups: down ? GroupDown(k, N) : GroupUp(k, N); break;
    case FocusPackages: down ? PackageDown(k, N) : PackageUp(k, N); break;
    case FocusDescription: down ? LinesDown(k, N) : LinesUp(k, N); break;
    default: break;
  }
}

int16_t PageOf(const Kavelo& k) {
  const MainLayout L = LayoutOf(k);
  // One less than the panel's height, so a list height of 10 gives page moves of 9.
  return int16_t((k.view.FocusSection == FocusDescription ? L.DescriptionHeight() : L.lh) - 1);
}

// OK: the run mode's work, as the program ends; the exit code.
uint8_t Finish(Kavelo& k) {
  switch (k.opt.RunMode) {
    case Installer: return WriteInstallerSelection(k);
    case Manager: return RunPackageManager(k);
    case Lists:
    case Config: return WriteBuildLists(k);
  }
  return kDoneExitCode;
}

// What a key of the main window leaves: the main loop goes on, or OK has done its work with
// this exit code.
constexpr int kGoOn = -1;

// Space, Enter and Ctrl-Enter: the toggle of the focused panel, or the focused button.
int Select(Kavelo& k) {
  switch (k.view.FocusSection) {
    case FocusGroups: ToggleGroup(k); return kGoOn;
    case FocusPackages:
    case FocusDescription: TogglePackage(k); return kGoOn;
    case FocusOk: return Finish(k);
    default: LeaveWith(k, 1);
  }
}

// Acts on one key of the main window.
int ActOnKey(Kavelo& k, uint16_t code) {
  MainView& v = k.view;
  const bool manager = k.opt.RunMode == Manager;
  switch (code) {
    case kCtrlC: LeaveWith(k, 200);
    case kEsc: LeaveWith(k, 1);
    case 'h':
    case 'H':
    case kF1: HelpView(k); break;
    case 'v':
    case 'V':
      if (EditsChanges(k)) PendingChangesView(k);
      break;
    case 'r':
    case 'R':
      if (EditsChanges(k)) LoadPrompt(k);
      break;
    case 'w':
    case 'W':
      if (EditsChanges(k)) SavePrompt(k);
      break;
    case 'c':
    case 'C': ClearChanges(k); break;
    case 'u':
      if (manager) ToggleUpdates(k, false);
      break;
    case 'U':
      if (manager) ToggleUpdates(k, true);
      break;
    case kUp: MoveInPanel(k, false, 1); break;
    case kDown: MoveInPanel(k, true, 1); break;
    case kPgUp: MoveInPanel(k, false, PageOf(k)); break;
    case kPgDn: MoveInPanel(k, true, PageOf(k)); break;
    case kSpace:
    case kEnter:
    case kCtrlEnter: return Select(k);
    case kTab:
    case kRight: v.FocusSection = int16_t((v.FocusSection + 1) % kSections); break;
    case kShiftTab:
    case kLeft: v.FocusSection = int16_t((v.FocusSection + kSections - 1) % kSections); break;
    default: break;
  }
  return kGoOn;
}

// The exit code of OK's work.
uint8_t MainLoop(Kavelo& k) {
  MainView& v = k.view;
  int16_t drawn = -1;
  int result = kGoOn;
  while (result == kGoOn) {
    if (!k.cat.CurrentGroup) v.FocusSection = FocusCancel;
    if (v.FocusSection != drawn) {
      DrawGroups(k);
      DrawButtons(k);
      drawn = v.FocusSection;
    }
    DrawStatus(k);
    InputEvent e;
    WaitForEvent(k, e);
    if (!(e.Kind & EvKey)) continue;
    result = ActOnKey(k, e.Code);
  }
  return uint8_t(result);
}

}  // namespace

uint8_t EditorMain(Kavelo& k) {
  k.standby.StandbyTicks = 0;
  k.standby.StartupBusy = true;
  k.standby.Step = ShowStandby;

  CommandLine cl = ReadCommandLine(k);
  if (cl.Result == HelpRequested) ShowHelpAndExit(k);
  if (cl.Result == BadArgument) {
    WriteLine(k.tk, "invalid parameter \"" + cl.Argument + "\"");
    Halt(k.m, 100);
  }
  LoadTheme(k);
  ScanMedia(k);

  k.view = MainView{};
  k.view.GroupTop = k.cat.GroupList;
  // Only the package manager updates packages: in the list-editing modes an update selection
  // would move packages from one list to another by the versions installed on this PC.
  if (k.opt.AutoUpdate && k.opt.RunMode == Manager) ToggleUpdates(k, true);
  k.standby.StartupBusy = false;
  k.tk.CursorFollows = false;
  k.tk.ScrollAtBottom = false;
  DrawTitle(k);
  DrawFrame(k);
  ClearEvents(k.tk);
  CommitStates(k);
  return MainLoop(k);
}

}  // namespace kavelo
