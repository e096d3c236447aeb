// The reference list and the installer's package-list files.
#include "editor/catalogue/references.h"

#include "editor/kavelo.h"
#include "editor/runtime.h"
#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "editor/services/strings.h"

namespace kavelo {

namespace {

// The list links keep the returned pointer, so ReferenceEntries must never move its elements as it
// grows. Each entry also holds a reserved heap block, which FreeReferenceList gives back; a failed
// reservation ends the program with code 203.
ReferenceEntry* NewEntry(Kavelo& k, const ShortStr& text) {
  std::optional<uint32_t> block = k.svc.heap.Reserve(kReferenceEntrySize);
  if (!block) Halt(k.m, 203);
  StrRef copy = NewStrRef(k.svc, text);  // may end the program: the host record comes after it
  ReferenceEntry& e = k.cat.ReferenceEntries.emplace_back();
  e.HeapAddress = *block;
  e.Text = copy;
  return &e;
}

// Puts e into the lookup indexes; `first` when e now comes before every entry of the list.
void IndexEntry(Kavelo& k, const ReferenceEntry& e, bool first) {
  const std::string_view text = StrRefView(e.Text);
  k.cat.ReferenceTexts.insert(text);
  if (text.empty()) return;
  // The key is the text without its first character, and the value is that character: "A*
  // BASE\FOO" is stored as "* BASE\FOO" with 'A'. An entry at the front must overwrite an older
  // mark and one at the end must not, so the index gives the same answer as a search from the head
  // of the list.
  if (first)
    k.cat.ReferenceMarks.insert_or_assign(text.substr(1), text[0]);
  else
    k.cat.ReferenceMarks.try_emplace(text.substr(1), text[0]);
}

void LoadInstalledPackages(Kavelo& k) {
  const ShortStr d = Trim(UpperCase(AddBackslash(GetEnv(k.svc, "DOSDIR"))));
  ReferenceEntry* tail = nullptr;
  FindRec f;
  for (FindFirst(k.svc, d + AddBackslash("PACKAGES") + "*.LST", faAnyFile, f); k.svc.DosError == 0;
       FindNext(k.svc, f)) {
    StepStandby(k);
    if (!(f.Attr & faDirectory)) {
      const ShortStr name = f.Name;
      // The four characters of ".LST" are cut and a backslash put in front, so FOO.LST becomes
      // "\FOO", the form that IsReferenced looks up in Manager mode.
      ReferenceEntry* e = NewEntry(k, "\\" + name.left(name.length() - 4));
      if (tail)
        tail->Next = e;
      else
        k.cat.ReferenceList = e;
      tail = e;
      IndexEntry(k, *e, false);
    }
  }
}

}  // namespace

void FreeReferenceList(Kavelo& k) {
  while (ReferenceEntry* e = k.cat.ReferenceList) {
    // The head moves on before the entry's text and block are released; the host records are
    // cleared only after the loop, because the links point into them.
    k.cat.ReferenceList = e->Next;
    FreeStrRef(k.svc, e->Text);
    k.svc.heap.Release(e->HeapAddress, kReferenceEntrySize);
  }
  k.cat.ReferenceEntries.clear();
  k.cat.ReferenceTexts.clear();
  k.cat.ReferenceMarks.clear();
}

void ReadReferenceList(Kavelo& k, const ShortStr& FileName, const ShortStr& Prefix) {
  DosFile f;
  if (!OpenCatalogueFile(k, f, FileName)) return;
  ShortStr line;
  int16_t r;
  while ((r = ReadFileLine(k, f, line)) != -1) {
    ShortStr l = Trim(UpperCase(line));
    if (l.at(1) == ';') l = ShortStr();
    if (!l.empty()) {
      ReferenceEntry* e = NewEntry(k, Prefix + l);
      // Entries go in at the front, so later lines, and later files, come before earlier ones.
      e->Next = k.cat.ReferenceList;
      k.cat.ReferenceList = e;
      IndexEntry(k, *e, true);
    }
    while (r == 0) r = ReadFileLine(k, f, line);  // only the first 246 bytes of a line count
  }
  CloseFile(k.svc, f);
}

void LoadReferenceLists(Kavelo& k) {
  FreeReferenceList(k);
  const ShortStr& dir = k.opt.SettingsDir;
  switch (k.opt.RunMode) {
    case RunMode::Installer:
      if (FileExists(k.svc, "QZPLFULL.LST"))
        ReadReferenceList(k, "QZPLFULL.LST", "");
      else if (FileExists(k.svc, "QZPLBASE.LST"))
        ReadReferenceList(k, "QZPLBASE.LST", "");
      break;
    case RunMode::Lists:
      // The reading order sets the priority, since the last file read wins: a package named in all
      // three lists ends with mark 'B', and one in XTRA and FULL with 'A'.
      ReadReferenceList(k, dir + "PKG_XTRA.LST", "E* ");
      ReadReferenceList(k, dir + "PKG_FULL.LST", "A* ");
      ReadReferenceList(k, dir + "PKG_BASE.LST", "B* ");
      break;
    case RunMode::Config:
      ReadReferenceList(k, dir + "QZPLFULL.LST", "A* ");
      ReadReferenceList(k, dir + "QZPLBASE.LST", "B* ");
      break;
    case RunMode::Manager: LoadInstalledPackages(k); break;
  }
}

bool IsReferenced(Kavelo& k, const ShortStr& Key) {
  std::string_view key = Key.view();
  if (k.opt.RunMode != RunMode::Installer) {
    // Outside Installer mode the group is dropped: "BASE\FOO" is looked up as "\FOO", so an
    // installed package matches in whichever group it lies.
    size_t slash = key.find('\\');
    if (slash != std::string_view::npos) key = key.substr(slash);
  }
  return k.cat.ReferenceTexts.contains(key);
}

uint8_t ListMembership(Kavelo& k, const ShortStr& Key) {
  // The blank and asterisk complete the prefixes that LoadReferenceLists puts before each line,
  // leaving only the mark letter out of the key.
  const ShortStr wanted = "* " + Key;
  auto it = k.cat.ReferenceMarks.find(wanted.view());
  if (it == k.cat.ReferenceMarks.end()) return StateOff;
  switch (it->second) {
    case 'B': return StateOn;
    case 'A': return StateUpdate;
    case 'E': return StateReplace;
    default: return StateOff;
  }
}

}  // namespace kavelo
