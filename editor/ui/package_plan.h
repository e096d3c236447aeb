// What OK runs in Manager mode, package by package: the package action rule, the command lines
// it gives, and the plan that both OK and the pending-changes view follow, so that the view
// shows exactly the runs that OK makes.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "editor/shortstr.h"

namespace kavelo {

struct Kavelo;
struct CatalogueNode;

// What OK does for one package: remove it, install it, or both (remove first).
struct PackageActions {
  bool Remove = false;
  bool Install = false;
};

// The installed test: %DOSDIR%\PACKAGES\<Name>.LST exists (asked afresh on every call).
bool IsPackageInstalled(Kavelo& k, const CatalogueNode* Package);
// The package action rule for a State and the installed test's answer.
PackageActions ActionRule(uint8_t State, bool Installed);
// The rule for a package's State and the installed test asked now.
PackageActions PackageActionFor(Kavelo& k, const CatalogueNode* Package);
// MediaDir\<group>\<package>.zip, with the names as the catalogue holds them.
ShortStr MediaArchivePath(Kavelo& k, const CatalogueNode* Group, const CatalogueNode* Package);

// %TEMP%\VOLKIT.BAT.
ShortStr BatchFilePath(Kavelo& k);
// The command line of one run: "/C %TEMP%\VOLKIT.BAT remove NAME" or "... install ARCHIVE".
ShortStr CommandLineFor(Kavelo& k, const char* Action, const ShortStr& Argument);
// The most a DOS command tail holds: 127 bytes with the carriage return that ends it.
inline constexpr int kMaxCommandTail = 126;

// A package's part of the plan. TooLong: one of its command lines (LineLength characters) would
// be longer than DOS's command tail, which would cut it, so nothing is run for the package.
struct PlannedActions {
  bool Remove = false;
  bool Install = false;
  bool TooLong = false;
  int LineLength = 0;
};
// What the view and OK say of a package that is not run: 'XCOPY: not run, its command line is
// 127 characters long; DOS takes 126.'
ShortStr TooLongText(const CatalogueNode* Package, const PlannedActions& A);

// The plan so far, taken in catalogue order. The installed test of a package name is the one
// asked at its first package, before anything of that name has run; a name is removed at most
// once and installed at most once. A name that the catalogue holds in two groups (EDIT in UTIL
// and in EDITORS) thus gets the actions of the package the user changed, and the other copy,
// still marked as it was, adds nothing.
struct ActionPlan {
  std::unordered_map<std::string, bool> InstalledBefore;
  std::unordered_set<std::string> Removed, Installed;
};

// The next package's actions, in catalogue order.
PlannedActions PlanPackage(Kavelo& k, ActionPlan& Plan, const CatalogueNode* Group, const CatalogueNode* Package);

}  // namespace kavelo
