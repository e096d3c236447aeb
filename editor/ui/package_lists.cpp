// The installer's package-list files: the build lists of Lists and Config mode and the
// selection handed back to the installer.
#include "editor/ui/package_lists.h"

#include "editor/kavelo.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"
#include "editor/ui/standby.h"

namespace kavelo {

namespace {

ShortStr SectionTitle(uint8_t Section) {
  switch (Section) {
    case StateOn: return "; BASE Packages";
    case StateUpdate: return "; ALL Packages";
    case StateReplace: return "; EXTRA Packages";
    default: return "";
  }
}

}  // namespace

void WriteInstallerList(Kavelo& k, const ShortStr& Path, uint8_t Section, bool Headers) {
  DosFile f;
  if (Headers && Section != StateOn && FileExists(k.svc, Path))
    AppendFile(k.svc, f, Path);
  else
    CreateFile(k.svc, f, Path);
  if (Headers) {
    if (Section == StateOn) WriteTextLine(k.svc, f, "; Ordane Installer Package List File");
    WriteTextLine(k.svc, f, "");
    WriteTextLine(k.svc, f, SectionTitle(Section));
    WriteTextLine(k.svc, f, "");
  }
  for (const CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (const CatalogueNode* p = g->Children; p; p = p->Next)
      if (p->State == Section) WriteTextLine(k.svc, f, LowerCase(g->Name + "\\" + p->Name));
  CloseFile(k.svc, f);
}

void WriteBuildLists(Kavelo& k) {
  // Each file starts afresh with its BASE section; the later sections are added to its end.
  auto write = [&k](const ShortStr& Path, std::initializer_list<uint8_t> Sections) {
    for (uint8_t s : Sections) WriteInstallerList(k, Path, s, true);
  };
  if (k.opt.RunMode == RunMode::Config) {
    write(k.opt.SettingsDir + "QZPLBASE.LST", {StateOn});
    write(k.opt.SettingsDir + "QZPLFULL.LST", {StateOn, StateUpdate});
  } else if (k.opt.RunMode == RunMode::Lists) {
    write("PKG_BASE.LST", {StateOn});
    write("PKG_FULL.LST", {StateOn, StateUpdate});
    write("PKG_XTRA.LST", {StateOn, StateUpdate, StateReplace});
  }
  RestoreScreen(k);
}

void WriteInstallerSelection(Kavelo& k) {
  WriteInstallerList(k, AddBackslash(GetEnv(k.svc, "TEMP")) + "KAVELO.LST", StateOn, false);
  RestoreScreen(k);
}

}  // namespace kavelo
