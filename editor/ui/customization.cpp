// Customization files: the pending changes written as "+" and "-" lines by package reference,
// and read back onto a catalogue by package name.
#include "editor/catalogue/metadata.h"
#include "editor/kavelo.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/file_replace.h"
#include "editor/services/strings.h"
#include "editor/ui/package_lists.h"
#include "editor/ui/standby.h"

namespace kavelo {

namespace {

bool IsPending(const CatalogueNode* P) { return P->State != P->CommittedState; }

// The State that a "+" line gives a package: in Manager mode a differing version is updated
// (the installed one is older) or replaced; everywhere else the package is simply wanted.
uint8_t AddedState(Kavelo& k, const CatalogueNode* P) {
  if (k.opt.RunMode == RunMode::Manager && VersionsDiffer(P)) return MediaVersionNewer(P) ? StateUpdate : StateReplace;
  return StateOn;
}

// Applies one "+" or "-" line to every unlocked package of that name, in every group.
void ApplyLine(Kavelo& k, char Sign, const ShortStr& Name, bool IncludeRemovals) {
  Catalogue& c = k.cat;
  for (c.CurrentGroup = c.GroupList; c.CurrentGroup; c.CurrentGroup = c.CurrentGroup->Next)
    for (c.CurrentPackage = c.CurrentGroup->Children; c.CurrentPackage; c.CurrentPackage = c.CurrentPackage->Next) {
      ShowStandby(k);
      CatalogueNode* p = c.CurrentPackage;
      if (p->Locked || UpperCase(p->Name) != Name) continue;
      if (!p->VersionsChecked) {
        LoadPackageDetails(k, false);
        p->VersionsChecked = true;
      }
      if (Sign == '+')
        p->State = AddedState(k, p);
      else if (IncludeRemovals)
        p->State = StateOff;
    }
}

// One section of the pending changes: the additions, or the removals.
void WriteChangesSection(Kavelo& k, DosFile& F, bool Removals) {
  WriteTextLine(k.svc, F, "");
  WriteTextLine(k.svc, F, Removals ? "; Package Removals" : "; Package Additions");
  WriteTextLine(k.svc, F, "");
  for (const CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (const CatalogueNode* p = g->Children; p; p = p->Next) {
      ShowStandby(k);
      if (IsPending(p) && (p->State == StateOff) == Removals)
        WriteTextLine(k.svc, F, ShortStr(p->State != StateOff ? "+ " : "- ") + LowerCase(g->Name + "\\" + p->Name));
    }
}

}  // namespace

uint16_t WriteCustomization(Kavelo& k, const ShortStr& Path, bool IncludeRemovals) {
  ReplacingFile r;
  BeginReplace(k.svc, r, Path);
  WriteTextLine(k.svc, r.F, "; KAVELO Package List Customization File");
  WriteChangesSection(k, r.F, false);
  if (IncludeRemovals) WriteChangesSection(k, r.F, true);
  return EndReplace(k.svc, r);
}

uint16_t ReadCustomization(Kavelo& k, const ShortStr& Path, bool IncludeRemovals) {
  DosFile f;
  // No such file (or a device) changes nothing and is no error; a file that is there but would
  // not open gives the error of its open.
  if (!OpenCatalogueFile(k, f, Path)) return f.Error;
  Catalogue& c = k.cat;
  CatalogueNode* const savedGroup = c.CurrentGroup;
  CatalogueNode* const savedPackage = c.CurrentPackage;
  ShortStr line;
  // Every 246-byte piece of a longer line counts as a line of its own.
  while (ReadFileLine(k, f, line) != -1) {
    line = Trim(UpperCase(line));
    const char sign = line.at(1);
    if (line.length() <= 2 || (sign != '+' && sign != '-')) continue;
    line.erase(1, 1);
    // A reference names a package by its name alone: its group part is ignored.
    if (uint8_t slash = LastPos("\\", line)) line.erase(1, slash);
    ApplyLine(k, sign, Trim(line), IncludeRemovals);
  }
  const uint16_t error = CloseFile(k.svc, f);
  for (c.CurrentGroup = c.GroupList; c.CurrentGroup; c.CurrentGroup = c.CurrentGroup->Next) UpdateGroupState(k);
  c.CurrentGroup = savedGroup;
  c.CurrentPackage = savedPackage;
  return error;
}

}  // namespace kavelo
