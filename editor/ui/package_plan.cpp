/*
 * Turns a package's State and the presence of its list file into remove and install runs, and
 * builds the command line for each. PlanPackage ties this together: it gets one installed answer
 * per package name, passes it to ActionRule, drops runs the plan already holds and measures the
 * rest. The ActionPlan is the memory between calls, so one plan has to serve a whole walk over the
 * catalogue.
 */
#include "editor/ui/package_plan.h"

#include <algorithm>

#include "editor/kavelo.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"

namespace kavelo {

bool IsPackageInstalled(Kavelo& k, const CatalogueNode* Package) {
  return FileExists(k.svc, AddBackslash(GetEnv(k.svc, "DOSDIR")) + AddBackslash("PACKAGES") + Package->Name + ".LST");
}

PackageActions ActionRule(uint8_t State, bool Installed) {
  PackageActions a;
  const bool goes = State == StateOff || State == StateUpdate || State == StateReplace;
  const bool comes = State == StateOn || State == StateUpdate || State == StateReplace;
  if (goes) {
    a.Remove = Installed;
    // The removal counts as done from here on. An installed package in StateUpdate thus gets both
    // runs, while one that is not installed gets the install alone.
    Installed = false;
  }
  a.Install = comes && !Installed;
  return a;
}

PackageActions PackageActionFor(Kavelo& k, const CatalogueNode* Package) {
  const uint8_t s = Package->State;
  if (s != StateOff && s != StateOn && s != StateUpdate && s != StateReplace) return {};
  return ActionRule(s, IsPackageInstalled(k, Package));
}

ShortStr MediaArchivePath(Kavelo& k, const CatalogueNode* Group, const CatalogueNode* Package) {
  return AddBackslash(k.cat.MediaDir) + AddBackslash(Group->Name) + Package->Name + ".zip";
}

ShortStr BatchFilePath(Kavelo& k) { return AddBackslash(GetEnv(k.svc, "TEMP")) + "VOLKIT.BAT"; }

ShortStr CommandLineFor(Kavelo& k, const char* Action, const ShortStr& Argument) {
  return "/C " + BatchFilePath(k) + " " + Action + " " + Argument;
}

PlannedActions PlanPackage(Kavelo& k, ActionPlan& Plan, const CatalogueNode* Group, const CatalogueNode* Package) {
  const uint8_t s = Package->State;
  if (s != StateOff && s != StateOn && s != StateUpdate && s != StateReplace) return {};
  // The upper-cased name is the key, so Edit and EDIT in two groups share one installed answer.
  const std::string name = UpperCase(Package->Name).str();
  auto [known, fresh] = Plan.InstalledBefore.try_emplace(name, false);
  // The false put in by try_emplace is only a placeholder; the disk is asked just for a name new
  // to the plan.
  if (fresh) known->second = IsPackageInstalled(k, Package);
  const PackageActions rule = ActionRule(s, known->second);
  PlannedActions a;
  a.Remove = rule.Remove && !Plan.Removed.contains(name);
  a.Install = rule.Install && !Plan.Installed.contains(name);
  // A text longer than 255 characters is cut at 255, which is still too long: the test holds.
  const int longest =
      std::max(a.Remove ? CommandLineFor(k, "remove", Package->Name).length() : 0,
               a.Install ? CommandLineFor(k, "install", MediaArchivePath(k, Group, Package)).length() : 0);
  // One line over the limit cancels both runs, and the names stay out of the plan, so a later copy
  // with a shorter archive path can still run.
  if (longest > kMaxCommandTail) return PlannedActions{false, false, true, longest};
  if (a.Remove) Plan.Removed.insert(name);
  if (a.Install) Plan.Installed.insert(name);
  return a;
}

ShortStr TooLongText(const CatalogueNode* Package, const PlannedActions& A) {
  return Package->Name + ": not run, its command line is " + IntToStr(A.LineLength) + " characters long; DOS takes " +
         IntToStr(kMaxCommandTail) + ".";
}

}  // namespace kavelo
