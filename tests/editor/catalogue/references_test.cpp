/*
 * Checks which list files LoadReferenceLists reads in each run mode and how package keys are then
 * matched against the entries. ListRig::Load sets the mode and settings directory, loads the
 * lists, and copies the entries and one result per key out of the run. Lists and Config modes ask
 * ListMembership for a state, the other modes ask IsReferenced for yes or no, so the expected
 * values differ by mode.
 */
#include <gtest/gtest.h>

#include "editor/catalogue/references.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

Strings Entries(Kavelo& k) {
  Strings out;
  for (ReferenceEntry* e = k.cat.ReferenceList; e; e = e->Next) out.push_back(StrRefText(e->Text).str());
  return out;
}

struct ListRig : DosRig {
  Strings entries;
  // Reading a key that was not passed to Load yields 0 through operator[], which looks the same as
  // "not referenced", so list each checked key in the call.
  std::map<std::string, int> states;  // key -> ListMembership or IsReferenced
  void Load(RunMode mode, const Strings& keys, const char* settings = "") {
    Run([&](Kavelo& k) {
      k.opt.RunMode = mode;
      k.opt.SettingsDir = settings;
      LoadReferenceLists(k);
      entries = Entries(k);
      for (const std::string& key : keys)
        states[key] = (mode == RunMode::Lists || mode == RunMode::Config) ? ListMembership(k, ShortStr(key))
                                                                          : int(IsReferenced(k, ShortStr(key)));
    });
  }
};

TEST(ReadReferenceList, TrimsUpperCasesAndSkipsCommentsAndBlankLines) {
  ListRig rig;
  rig.tree.put("C/QZPLBASE.LST", "; Ordane Installer Package List File\r\n\r\n  base\\edit  \r\n; comment\r\n\r\n");
  rig.Load(RunMode::Installer, {"BASE\\EDIT", "BASE\\EDIT.ZIP"});
  EXPECT_EQ(rig.entries, Strings{"BASE\\EDIT"});
  EXPECT_EQ(rig.states["BASE\\EDIT"], 1);
}

TEST(ReadReferenceList, OnlyTheFirst246BytesOfALineCount) {
  ListRig rig;
  rig.tree.put("C/QZPLBASE.LST", "base\\" + std::string(300, 'x') + "\r\nutil\\find\r\n");
  rig.Load(RunMode::Installer, {});
  ASSERT_EQ(rig.entries.size(), 2u);
  // The list holds the lines of a file in reverse, so the second line comes first. The long line
  // keeps 246 bytes, 5 for "BASE\" and 241 of the 300 letters; its remainder does not become an
  // entry.
  EXPECT_EQ(rig.entries[0], "UTIL\\FIND");
  EXPECT_EQ(rig.entries[1], "BASE\\" + std::string(241, 'X'));
}

TEST(LoadReferenceLists, InstallerPrefersTheFullList) {
  ListRig rig;
  rig.tree.put("C/QZPLFULL.LST", "base\\command\r\n");
  rig.tree.put("C/QZPLBASE.LST", "base\\edit\r\n");
  rig.Load(RunMode::Installer, {"BASE\\COMMAND", "BASE\\EDIT", "UTIL\\COMMAND"});
  EXPECT_EQ(rig.states["BASE\\COMMAND"], 1);
  EXPECT_EQ(rig.states["BASE\\EDIT"], 0);     // QZPLBASE.LST not read at all
  EXPECT_EQ(rig.states["UTIL\\COMMAND"], 0);  // the group counts in Installer mode
}

TEST(LoadReferenceLists, ListsModeStatesWithBaseFirst) {
  ListRig rig;
  rig.tree.put("C/ZEL/SETTINGS/PKG_BASE.LST", "base\\edit\r\n");
  rig.tree.put("C/ZEL/SETTINGS/PKG_FULL.LST", "base\\edit\r\nutil\\find\r\n");
  rig.tree.put("C/ZEL/SETTINGS/PKG_XTRA.LST", "util\\find\r\ngames\\mines\r\n");
  rig.Load(RunMode::Lists, {"BASE\\EDIT", "UTIL\\FIND", "GAMES\\MINES", "GAMES\\TETRIS", "base\\edit"},
           "ZEL\\SETTINGS\\");
  // The first list that holds the key decides, in the order base, full, extra: this key is also in
  // PKG_FULL.LST, and UTIL\FIND is also in PKG_XTRA.LST.
  EXPECT_EQ(rig.states["BASE\\EDIT"], StateOn);
  EXPECT_EQ(rig.states["UTIL\\FIND"], StateUpdate);
  EXPECT_EQ(rig.states["GAMES\\MINES"], StateReplace);
  EXPECT_EQ(rig.states["GAMES\\TETRIS"], StateOff);
  EXPECT_EQ(rig.states["base\\edit"], StateOff);  // exact comparison
}

TEST(LoadReferenceLists, ConfigModeNeverReadsTheExtraList) {
  ListRig rig;
  rig.tree.put("C/QZPLFULL.LST", "util\\find\r\n");
  rig.tree.put("C/PKG_XTRA.LST", "games\\mines\r\n");
  rig.Load(RunMode::Config, {"UTIL\\FIND", "GAMES\\MINES"});
  EXPECT_EQ(rig.states["UTIL\\FIND"], StateUpdate);
  // Would be StateReplace, as in the Lists test, if the extra list had been read.
  EXPECT_EQ(rig.states["GAMES\\MINES"], StateOff);
}

TEST(LoadReferenceLists, ManagerModeListsInstalledFileListsInDirectoryOrder) {
  ListRig rig;
  rig.Env("DOSDIR=c:\\ordane");
  // Only the file name counts in Manager mode: the path inside does not become an entry, and the
  // empty FIND.LST still gives one.
  rig.tree.put("C/ORDANE/PACKAGES/EDIT.LST", "bin\\edit.exe\r\n");
  rig.tree.put("C/ORDANE/PACKAGES/FIND.LST");
  rig.tree.dir("C/ORDANE/PACKAGES/DIR.LST");
  rig.tree.put("C/ORDANE/PACKAGES/NOTES.TXT");
  rig.Load(RunMode::Manager, {"BASE\\EDIT", "UTIL\\EDIT", "EDIT", "BASE\\MORE"});
  // An entry is the base name behind a backslash, with no group, so a key is compared from its
  // backslash on. The directory DIR.LST and the .TXT file are passed over.
  EXPECT_EQ(rig.entries, (Strings{"\\EDIT", "\\FIND"}));
  EXPECT_EQ(rig.states["BASE\\EDIT"], 1);
  EXPECT_EQ(rig.states["UTIL\\EDIT"], 1);  // any group
  EXPECT_EQ(rig.states["EDIT"], 0);        // without "\" the whole key is compared
  EXPECT_EQ(rig.states["BASE\\MORE"], 0);
}

TEST(LoadReferenceLists, NoFilesNoEntries) {
  for (RunMode mode : {RunMode::Installer, RunMode::Manager, RunMode::Lists, RunMode::Config}) {
    ListRig rig;
    // A missing list, or in Manager mode a missing DOSDIR, is no error and leaves the list empty.
    rig.Load(mode, {});
    EXPECT_TRUE(rig.entries.empty()) << int(mode);
  }
}

}  // namespace
}  // namespace kavelo::testing
