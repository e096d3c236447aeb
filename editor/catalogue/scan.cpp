// The start-up scan.
#include "editor/catalogue/scan.h"

#include <string_view>
#include <unordered_set>

#include "editor/catalogue/group_index.h"
#include "editor/catalogue/metadata.h"
#include "editor/catalogue/references.h"
#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"
#include "editor/toolkit/screen.h"

namespace kavelo {

namespace {

// Links n behind the tail of a doubly linked list. Head and tail must be null together: a null
// tail marks the empty list, where n becomes the head as well.
void AppendNode(CatalogueNode*& head, CatalogueNode*& tail, CatalogueNode* n) {
  n->Prev = tail;
  n->Next = nullptr;
  if (tail)
    tail->Next = n;
  else
    head = n;
  tail = n;
}

[[noreturn]] void StopWith(Kavelo& k, const ShortStr& message, uint8_t code) {
  WriteLine(k.tk, message);
  Halt(k.m, code);
}

// Finds the media directory among the candidates, in their order.
void FindMedia(Kavelo& k) {
  const ShortStr hint = UpperCase(Trim(ReadMediaHint(k)));
  const ShortStr cur = CurrentDir(k.svc, 0);
  // Once MediaDir is set, this answers true without probing, so a directory taken from FMEDIA ends
  // the search at the first call.
  auto tryDir = [&](const ShortStr& dir) { return !k.cat.MediaDir.empty() || ProbeMedia(k, dir); };
  // The hint carries no drive letter: with the current directory C:\WORK and the hint \PKGS, this
  // probes C:\PKGS. The drive loop below puts the same hint behind each letter.
  if (!hint.empty() && tryDir(cur.left(2) + hint)) return;
  const ShortStr root = cur.left(3);
  if (tryDir(root) || tryDir(root + "PACKAGES") || tryDir(root + "VARNOK\\PACKAGES") || tryDir(cur)) return;
  for (char drive = 'C'; drive <= 'Z'; ++drive) {
    const ShortStr x = ShortStr(drive) + ":";
    StepStandby(k);
    if (!hint.empty() && tryDir(x + hint)) return;
    if (tryDir(x + "\\") || tryDir(x + "\\PACKAGES") || tryDir(x + "\\VARNOK\\PACKAGES")) return;
  }
}

void FindPackageInfoDir(Kavelo& k) {
  for (const char* name : {"PKGINFO", "PKG_INFO", "PKG-INFO"}) {
    ShortStr dir = AddBackslash(k.cat.MediaDir) + AddBackslash("..") + name;
    while (dir.copy(3, 3) == "\\..") dir.erase(3, 3);
    // Stored before the check, so when none of the directories exists the last candidate,
    // PKG-INFO, stays in place.
    k.cat.PackageInfoDir = dir;
    if (DirExists(k.svc, dir)) return;
  }
}

void AddGroups(Kavelo& k) {
  FindRec f;
  for (FindFirst(k.svc, k.cat.MediaDir + "*.*", faAnyFile, f); k.svc.DosError == 0; FindNext(k.svc, f)) {
    StepStandby(k);
    const ShortStr name = f.Name;
    // The search matches plain files too, so the attribute decides what becomes a group.
    if ((f.Attr & faDirectory) && name != "." && name != "..")
      AppendNode(k.cat.GroupList, k.cat.GroupListTail, NewNode(k, name, 0));
  }
}

void AddPackages(Kavelo& k, CatalogueNode* g) {
  CatalogueNode* head = nullptr;
  CatalogueNode* tail = nullptr;
  // AddSetupSourcePackage stores its node straight into Children, so the list must start empty.
  // The two calls name different groups, so at most one adds a node, and that single node is both
  // head and tail.
  g->Children = nullptr;
  AddSetupSourcePackage(k, g, "BASE", "WELCOME");
  AddSetupSourcePackage(k, g, "UTIL", "TAMBRIL");
  head = tail = g->Children;
  // The installed group has the empty name and no directory of its own to search.
  if (!g->Name.empty()) {
    StepStandby(k);
    const ShortStr groupKey = UpperCase(AddBackslash(g->Name));
    FindRec f;
    for (FindFirst(k.svc, k.cat.MediaDir + AddBackslash(g->Name) + "*.ZIP", faAnyFile, f); k.svc.DosError == 0;
         FindNext(k.svc, f)) {
      StepStandby(k);
      const ShortStr name = f.Name;
      if (!(f.Attr & (faHidden | faSysFile | faDirectory))) {
        // Drops the extension: COMMAND.ZIP has 11 characters, of which the first 7 are kept.
        CatalogueNode* p = NewNode(k, name.left(name.length() - 4), 0);
        p->Locked = IsProtectedPackage(k, p->Name);
        const ShortStr key = groupKey + UpperCase(p->Name);
        // In the two list modes the state comes from ListMembership; in the others an unreferenced
        // package keeps the 0 it was made with. The key is in upper case, such as BASE\COMMAND.
        if (k.opt.RunMode == RunMode::Lists || k.opt.RunMode == RunMode::Config)
          p->State = ListMembership(k, key);
        else if (IsReferenced(k, key))
          p->State = StateOn;
        AppendNode(head, tail, p);
      }
    }
  }
  g->Children = head;
}

// Sorts each group's packages and drops the groups that have none.
void SortAndPrune(Kavelo& k) {
  Catalogue& c = k.cat;
  CatalogueNode* g = c.GroupList;
  while (g) {
    // Read first, because g may be freed below.
    CatalogueNode* next = g->Next;
    StepStandby(k);
    if (g->Children) {
      CatalogueNode* head = g->Children;
      CatalogueNode* tail = head;
      SortNodeList(head, tail);
      g->Children = head;
    } else {
      if (g->Prev)
        g->Prev->Next = g->Next;
      else
        c.GroupList = g->Next;
      if (g->Next)
        g->Next->Prev = g->Prev;
      else
        c.GroupListTail = g->Prev;
      // FreeNode releases g, so this pointer must not outlive it. In modes other than Manager the
      // installed group is never filled and goes here.
      if (g == c.InstalledGroup) c.InstalledGroup = nullptr;
      FreeNode(k, g);
    }
    g = next;
  }
}

void LoadMetadata(Kavelo& k) {
  Catalogue& c = k.cat;
  ForgetReleaseCursor(c);  // the lists have their final order now
  // The catalogue's own cursors serve as loop variables, because LoadPackageDetails and
  // UpdateGroupState are given no node. ScanMedia sets both cursors again afterwards.
  for (c.CurrentGroup = c.GroupList; c.CurrentGroup; c.CurrentGroup = c.CurrentGroup->Next) {
    ReadGroupIndex(k, c.CurrentGroup);
    for (c.CurrentPackage = c.CurrentGroup->Children; c.CurrentPackage; c.CurrentPackage = c.CurrentPackage->Next) {
      StepStandby(k);
      if (!c.CurrentPackage->Children) LoadPackageDetails(k, false);
    }
    UpdateGroupState(k);
  }
}

}  // namespace

bool ProbeMedia(Kavelo& k, const ShortStr& Dir) {
  // MediaDir must end in a backslash, as AddGroups and AddPackages append names to it directly. A
  // failed probe leaves it unchanged.
  const ShortStr d = AddBackslash(Dir);
  const ShortStr base = AddBackslash(d + "BASE");
  if ((DirExists(k.svc, d) && FileExists(k.svc, base + "COMMAND.ZIP")) || FileExists(k.svc, base + "KERNEL.ZIP")) {
    k.cat.MediaDir = d;
    return true;
  }
  return false;
}

ShortStr ReadMediaHint(Kavelo& k) {
  const ShortStr path = ProgramDir(k.svc) + ProgramBaseName(k.svc) + ".DAT";
  DosFile f;
  if (!OpenCatalogueFile(k, f, path)) return ShortStr();
  ShortStr result, line;
  while (ReadTextLine(k.svc, f, line)) {
    ShortStr t = Trim(line);
    if (!t.empty()) result = t;
  }
  CloseFile(k.svc, f);
  return result;
}

// Adds a selected package from the installer's own source if its archive exists there and the
// package is referenced. With FINSP set to C:\SETUP, the group BASE and the package WELCOME, it
// looks for C:\SETUP\PACKAGES\BASE\WELCOME.ZIP and the reference BASE\WELCOME. The node replaces
// G's whole list, so this must run before other packages are added.
void AddSetupSourcePackage(Kavelo& k, CatalogueNode* G, const ShortStr& GroupName, const ShortStr& PackageName) {
  if (k.opt.RunMode != RunMode::Installer) return;
  if (!G || G->Name != GroupName) return;
  const ShortStr s = AddBackslash(GetEnv(k.svc, "FINSP")) + "PACKAGES";
  if (!DirExists(k.svc, s)) return;
  if (!FileExists(k.svc, AddBackslash(s) + AddBackslash(GroupName) + PackageName + ".ZIP")) return;
  if (!IsReferenced(k, AddBackslash(GroupName) + PackageName)) return;
  CatalogueNode* p = NewNode(k, PackageName, StateOn);
  G->Children = p;
}

void AddInstalledOnlyPackages(Kavelo& k, CatalogueNode* IG) {
  if (!IG) return;
  IG->State = StateOn;
  // The names of every group's packages, and of those added here as they come.
  std::unordered_set<std::string_view> held;
  held.reserve(k.cat.Nodes.Size());
  for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (CatalogueNode* p = g->Children; p; p = p->Next) held.insert(p->Name.view());
  for (ReferenceEntry* e = k.cat.ReferenceList; e; e = e->Next) {
    StepStandby(k);
    const std::string_view text = StrRefView(e->Text);
    // The entry is '\NAME': look up the name behind the backslash.
    if (!text.empty() && text[0] == '\\' && held.contains(text.substr(1))) continue;
    CatalogueNode* p = NewNode(k, ShortStr(text.substr(text.empty() ? 0 : 1)), StateOn);
    // The view points into the new node's own name, which stays in place while the node lives; no
    // node is freed here. Adding it also keeps a repeated entry from making a second package.
    held.insert(p->Name.view());
    // Inserting at the front needs no tail, and SortAndPrune puts the list in order later.
    p->Next = IG->Children;
    if (IG->Children) IG->Children->Prev = p;
    IG->Children = p;
  }
}

void ScanMedia(Kavelo& k) {
  Catalogue& c = k.cat;
  c.PackageInfoDir = ShortStr();
  const ShortStr fmedia = Trim(GetEnv(k.svc, "FMEDIA"));
  if (!fmedia.empty()) c.MediaDir = AddBackslash(ExpandDir(k.svc, fmedia));
  if (k.opt.RunMode == RunMode::Installer) {
    // The installer does not search: without FMEDIA it takes the root of the current drive.
    if (c.MediaDir.empty()) c.MediaDir = ExpandDir(k.svc, "\\");
    // The installer's window has no place for a cursor either; RestoreScreen gives it back.
    k.standby.SavedCursorShape = GetCursorShape(k.tk);
    HideCursor(k.tk);
  } else {
    // A missing FMEDIA directory is cleared, since FindMedia would take a non-empty MediaDir as
    // already found.
    if (!c.MediaDir.empty() && !DirExists(k.svc, c.MediaDir)) c.MediaDir = ShortStr();
    // Both checks come before the cursor is hidden, so stopping here leaves it visible.
    if (!FileExists(k.svc, AddBackslash(GetEnv(k.svc, "DOSDIR")) + "BIN\\VOLKIT.EXE"))
      StopWith(k, "unable to located package manager VOLKIT.", 100);
    const ShortStr temp = GetEnv(k.svc, "TEMP");
    if (temp.empty() || !DirExists(k.svc, temp)) StopWith(k, "TEMP environment variable is not set.", 2);
    k.standby.SavedCursorShape = GetCursorShape(k.tk);
    HideCursor(k.tk);
    WriteText(k.tk, "Please standby...");
    FindMedia(k);
  }
  FindPackageInfoDir(k);
  LoadReferenceLists(k);
  c.CurrentGroup = nullptr;
  c.InstalledGroup = NewNode(k, "", StateOn);
  c.InstalledGroup->Text = NewStrRef(k.svc, "Installed!");
  // The installed group seeds the list, so the groups from the media are appended behind it and
  // then sorted together with it.
  c.GroupList = c.GroupListTail = c.InstalledGroup;
  AddGroups(k);
  SortNodeList(c.GroupList, c.GroupListTail);
  for (CatalogueNode* g = c.GroupList; g; g = g->Next) AddPackages(k, g);
  // This needs the packages of all groups in place, to tell which references they already cover,
  // and must precede SortAndPrune, which would free the still empty installed group.
  if (k.opt.RunMode == RunMode::Manager) AddInstalledOnlyPackages(k, c.InstalledGroup);
  SortAndPrune(k);
  LoadMetadata(k);
  // The first remaining group becomes current, or null when every group was dropped.
  c.CurrentGroup = c.GroupList;
  c.CurrentPackage = nullptr;
}

}  // namespace kavelo
