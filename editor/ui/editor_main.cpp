#include "editor/ui/editor_main.h"

#include "editor/catalogue/scan.h"
#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/help.h"
#include "editor/ui/options.h"
#include "editor/ui/standby.h"
#include "editor/ui/theme.h"

namespace kavelo {

void EditorMain(Kavelo& k) {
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

  // The view, the start-up update selection, the main window, CommitStates and the main loop
  // follow the scan; without them the program ends here with exit code 0.
}

}  // namespace kavelo
