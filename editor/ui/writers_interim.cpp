// INTERIM: stand-ins for the batch output and the package-list writers until their own
// implementation is merged; this file is deleted then.
#include "editor/catalogue/catalogue.h"
#include "editor/kavelo.h"
#include "editor/services/dos_services.h"
#include "editor/ui/batch_output.h"
#include "editor/ui/package_lists.h"
#include "editor/ui/standby.h"

namespace kavelo {

// The package counts as installed when its list file exists: with DOSDIR set to C:\DOS, package
// EDIT is looked up as C:\DOS\PACKAGES\EDIT.LST.
bool IsPackageInstalled(Kavelo& k, const CatalogueNode* Package) {
  return FileExists(k.svc, AddBackslash(GetEnv(k.svc, "DOSDIR")) + AddBackslash("PACKAGES") + Package->Name + ".LST");
}

PackageActions PackageActionFor(Kavelo& k, const CatalogueNode* Package) {
  PackageActions a;
  const uint8_t s = Package->State;
  bool installed = IsPackageInstalled(k, Package);
  // These three states take an installed copy away; StateOn does not.
  const bool goes = s == StateOff || s == StateUpdate || s == StateReplace;
  if (goes && installed) a.Remove = true;
  // A package that goes counts as absent from here, so the test below can also ask for an install:
  // an installed package in StateUpdate gets both Remove and Install, one in StateOn gets neither,
  // and one in StateOff only Remove.
  if (goes) installed = false;
  if ((s == StateOn || s == StateUpdate || s == StateReplace) && !installed) a.Install = true;
  return a;
}

ShortStr MediaArchivePath(Kavelo& k, const CatalogueNode* Group, const CatalogueNode* Package) {
  return AddBackslash(k.cat.MediaDir) + AddBackslash(Group->Name) + Package->Name + ".zip";
}

void RunPackageManager(Kavelo& k) { RestoreScreen(k); }
void WriteInstallerList(Kavelo&, const ShortStr&, uint8_t, bool) {}
void WriteBuildLists(Kavelo& k) { RestoreScreen(k); }
void WriteInstallerSelection(Kavelo& k) { RestoreScreen(k); }
void WriteCustomization(Kavelo&, const ShortStr&, bool) {}
void ReadCustomization(Kavelo&, const ShortStr&, bool) {}

}  // namespace kavelo
