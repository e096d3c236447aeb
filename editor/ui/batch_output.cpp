// OK in Manager mode: the package action rule and the package-manager runs through VOLKIT.BAT.
#include "editor/ui/batch_output.h"

#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/standby.h"

namespace kavelo {

namespace {

constexpr uint8_t kRemoveLineAttr = 0x4F;   // white on red
constexpr uint8_t kInstallLineAttr = 0x1F;  // white on blue
constexpr uint8_t kAbortedExitCode = 100;

void WriteBatchFile(Kavelo& k, const ShortStr& Path) {
  DosFile f;
  CreateFile(k.svc, f, Path);
  WriteTextLine(k.svc, f, "@ECHO OFF");
  WriteTextLine(k.svc, f, AddBackslash(GetEnv(k.svc, "DOSDIR")) + "BIN\\VOLKIT.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9");
  CloseFile(k.svc, f);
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

bool IsPackageInstalled(Kavelo& k, const CatalogueNode* Package) {
  return FileExists(k.svc, AddBackslash(GetEnv(k.svc, "DOSDIR")) + AddBackslash("PACKAGES") + Package->Name + ".LST");
}

PackageActions PackageActionFor(Kavelo& k, const CatalogueNode* Package) {
  PackageActions a;
  const uint8_t s = Package->State;
  const bool goes = s == StateOff || s == StateUpdate || s == StateReplace;
  const bool comes = s == StateOn || s == StateUpdate || s == StateReplace;
  if (!goes && !comes) return a;
  bool installed = IsPackageInstalled(k, Package);
  if (goes) {
    a.Remove = installed;
    installed = false;
  }
  a.Install = comes && !installed;
  return a;
}

ShortStr MediaArchivePath(Kavelo& k, const CatalogueNode* Group, const CatalogueNode* Package) {
  return AddBackslash(k.cat.MediaDir) + AddBackslash(Group->Name) + Package->Name + ".zip";
}

void RunPackageManager(Kavelo& k) {
  RestoreScreen(k);
  const ShortStr batch = AddBackslash(GetEnv(k.svc, "TEMP")) + "VOLKIT.BAT";
  WriteBatchFile(k, batch);
  const ShortStr run = "/C " + batch;
  for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (CatalogueNode* p = g->Children; p; p = p->Next) {
      const PackageActions a = PackageActionFor(k, p);
      if (a.Remove) {
        ActionLine(k, kRemoveLineAttr, "remove " + p->Name);
        RunInterpreter(k, run + " remove " + p->Name);
      }
      if (a.Install) {
        const ShortStr archive = MediaArchivePath(k, g, p);
        ActionLine(k, kInstallLineAttr, "install " + LowerCase(archive));
        RunInterpreter(k, run + " install " + archive);
      }
    }
  EraseFile(k.svc, batch);
}

}  // namespace kavelo
