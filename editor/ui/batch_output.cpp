// OK in Manager mode: the package-manager runs through VOLKIT.BAT.
#include "editor/ui/batch_output.h"

#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/file_replace.h"
#include "editor/services/strings.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/exit_codes.h"
#include "editor/ui/package_lists.h"
#include "editor/ui/standby.h"

namespace kavelo {

namespace {

constexpr uint8_t kRemoveLineAttr = 0x4F;   // white on red
constexpr uint8_t kInstallLineAttr = 0x1F;  // white on blue
constexpr uint8_t kAbortedExitCode = 100;

uint16_t WriteBatchFile(Kavelo& k, const ShortStr& Path) {
  ReplacingFile r;
  BeginReplace(k.svc, r, Path);
  WriteTextLine(k.svc, r.F, "@ECHO OFF");
  WriteTextLine(k.svc, r.F, AddBackslash(GetEnv(k.svc, "DOSDIR")) + "BIN\\VOLKIT.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9");
  return EndReplace(k.svc, r);
}

// The action line across the whole row in its colour, then the console colour on a new line.
void ActionLine(Kavelo& k, uint8_t Attr, const ShortStr& Text) {
  Toolkit& tk = k.tk;
  tk.TextAttr = Attr;
  WriteText(tk, Text);
  ClearToEol(tk);
  tk.TextAttr = 7;
  WriteLine(tk, "");
}

// One run of the command interpreter with the start-up vectors in place; a run that DOS could
// not start ends the program, leaving the batch file for the user to look at.
void RunInterpreter(Kavelo& k, const ShortStr& CmdLine) {
  SwapRunVectors(k.svc);
  RunProgram(k.svc, GetEnv(k.svc, "COMSPEC"), CmdLine);
  SwapRunVectors(k.svc);
  InitScreen(k.tk);  // the child may have changed the mode, the size or the cursor
  if (k.svc.DosError != 0) {
    WriteLine(k.tk, "Aborted.");
    Halt(k.m, kAbortedExitCode);
  }
}

}  // namespace

uint8_t RunPackageManager(Kavelo& k) {
  RestoreScreen(k);
  const ShortStr batch = BatchFilePath(k);
  if (const uint16_t error = WriteBatchFile(k, batch)) {
    WriteNotWritten(k, batch, error);
    WriteLine(k.tk, "Nothing was installed or removed.");
    return kUnfinishedExitCode;
  }
  uint8_t code = kDoneExitCode;
  ActionPlan plan;
  for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (CatalogueNode* p = g->Children; p; p = p->Next) {
      const PlannedActions a = PlanPackage(k, plan, g, p);
      if (a.TooLong) {
        WriteLine(k.tk, TooLongText(p, a));
        code = kUnfinishedExitCode;
      }
      if (a.Remove) {
        ActionLine(k, kRemoveLineAttr, "remove " + p->Name);
        RunInterpreter(k, CommandLineFor(k, "remove", p->Name));
      }
      if (a.Install) {
        const ShortStr archive = MediaArchivePath(k, g, p);
        ActionLine(k, kInstallLineAttr, "install " + LowerCase(archive));
        RunInterpreter(k, CommandLineFor(k, "install", archive));
      }
    }
  EraseFile(k.svc, batch);
  return code;
}

}  // namespace kavelo
