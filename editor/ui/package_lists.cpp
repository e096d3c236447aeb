// The installer's package-list files: the build lists of Lists and Config mode and the
// selection handed back to the installer.
#include "editor/ui/package_lists.h"

#include <span>

#include "editor/kavelo.h"
#include "editor/services/dos_errors.h"
#include "editor/services/dos_services.h"
#include "editor/services/file_replace.h"
#include "editor/services/strings.h"
#include "editor/toolkit/screen.h"
#include "editor/ui/exit_codes.h"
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

void WriteSection(Kavelo& k, DosFile& F, uint8_t Section, bool Headers) {
  if (Headers) {
    if (Section == StateOn) WriteTextLine(k.svc, F, "; Ordane Installer Package List File");
    WriteTextLine(k.svc, F, "");
    WriteTextLine(k.svc, F, SectionTitle(Section));
    WriteTextLine(k.svc, F, "");
  }
  for (const CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (const CatalogueNode* p = g->Children; p; p = p->Next)
      if (p->State == Section) WriteTextLine(k.svc, F, LowerCase(g->Name + "\\" + p->Name));
}

// A list file and how many of the sections BASE, ALL, EXTRA it holds.
struct ListFile {
  ShortStr Path;
  int Sections;
};

}  // namespace

uint16_t WriteInstallerList(Kavelo& k, const ShortStr& Path, int Sections, bool Headers) {
  static constexpr uint8_t kSections[] = {StateOn, StateUpdate, StateReplace};
  ReplacingFile r;
  BeginReplace(k.svc, r, Path);
  for (int i = 0; i < Sections && i < 3; ++i) WriteSection(k, r.F, kSections[i], Headers);
  return EndReplace(k.svc, r);
}

void WriteNotWritten(Kavelo& k, const ShortStr& Path, uint16_t Error) {
  WriteLine(k.tk, "Cannot write " + Path + ": " + DosErrorText(Error) + ".");
}

uint8_t WriteBuildLists(Kavelo& k) {
  // Each file holds the BASE section and the sections after it, written afresh.
  const ShortStr& dir = k.opt.SettingsDir;
  const ListFile files[] = {{"PKG_BASE.LST", 1},
                            {"PKG_FULL.LST", 2},
                            {"PKG_XTRA.LST", 3},
                            {dir + "QZPLBASE.LST", 1},
                            {dir + "QZPLFULL.LST", 2}};
  const bool config = k.opt.RunMode == RunMode::Config;
  const std::span<const ListFile> mine = config ? std::span(files).subspan(3) : std::span(files).first(3);
  uint16_t errors[3] = {};
  for (size_t i = 0; i < mine.size(); ++i) errors[i] = WriteInstallerList(k, mine[i].Path, mine[i].Sections, true);
  RestoreScreen(k);
  uint8_t code = kDoneExitCode;
  for (size_t i = 0; i < mine.size(); ++i)
    if (errors[i]) {
      WriteNotWritten(k, mine[i].Path, errors[i]);
      code = kUnfinishedExitCode;
    }
  return code;
}

uint8_t WriteInstallerSelection(Kavelo& k) {
  const ShortStr path = AddBackslash(GetEnv(k.svc, "TEMP")) + "KAVELO.LST";
  const uint16_t error = WriteInstallerList(k, path, 1, false);
  RestoreScreen(k);
  if (error == 0) return kDoneExitCode;
  ConsoleScreen(k);  // the message is not to be lost under the installer's screen
  WriteNotWritten(k, path, error);
  return kUnfinishedExitCode;
}

}  // namespace kavelo
