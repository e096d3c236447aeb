// Customization files: the pending changes written by the save prompt and read back by the
// load prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ui/package_lists.h"
#include "tests/editor/catalogue/dos_rig.h"
#include "tests/editor/ui/catalogue_builder.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// Ends the last line with CR LF too, so {"a", ""} becomes "a\r\n\r\n" and an empty list an empty
// string. It builds the files to load as well as the text expected of a saved one.
std::string CrLf(const Strings& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

struct WriteCase {
  const char* name;
  bool pending;  // the catalogue holds additions and a removal
  bool includeRemovals;
  Strings lines;
};

class WriteCustomizationTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCustomizationTest, WritesTheSectionsOfThePendingChanges) {
  const WriteCase& c = GetParam();
  DosRig rig;
  rig.tree.put("C/WORK/PACKAGES.LST", "; an older file\r\n+ base\\old\r\n");
  rig.Run([&](Kavelo& k) {
    CatalogueNode* base = AddGroup(k, "BASE");
    // AddPackage commits the state it is given, so a package has a pending change only once its
    // State is altered afterwards.
    CatalogueNode* command = AddPackage(k, base, "COMMAND", StateOff);
    AddPackage(k, base, "KERNEL", StateOn);  // unchanged
    CatalogueNode* util = AddGroup(k, "Util");
    CatalogueNode* edit = AddPackage(k, util, "EDIT", StateOn);
    CatalogueNode* find = AddPackage(k, util, "FIND", StateOff);
    AddPackage(k, util, "MEM", StateUpdate);  // unchanged
    if (c.pending) {
      // Off to on and off to update both come out as "+" lines, on to off as a "-" line. KERNEL
      // and MEM are on and set to update as well, but equal their committed state, so neither is
      // written.
      command->State = StateOn;
      edit->State = StateOff;
      find->State = StateUpdate;
    }
    EXPECT_EQ(WriteCustomization(k, "C:\\WORK\\PACKAGES.LST", c.includeRemovals), 0);
  });
  // The older file is replaced whole, through a temporary file that is gone again.
  EXPECT_EQ(rig.tree.read("C/WORK/PACKAGES.LST"), CrLf(c.lines));
  // PACKAGES.LST alone makes the count 1; a temporary file left behind in C/WORK would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(rig.tree.path() / "C/WORK"), fs::directory_iterator()), 1);
}

const char* const kHeader = "; KAVELO Package List Customization File";

// The blank line between the sections belongs to the removals and goes away with them. With
// nothing pending both headings are still written, hence two blank lines in a row: one below the
// first heading, one above the second.
INSTANTIATE_TEST_SUITE_P(
    Saves, WriteCustomizationTest,
    ::testing::Values(WriteCase{"WithRemovals",
                                true,
                                true,
                                {kHeader, "", "; Package Additions", "", "+ base\\command", "+ util\\find", "",
                                 "; Package Removals", "", "- util\\edit"}},
                      WriteCase{"WithoutRemovals",
                                true,
                                false,
                                {kHeader, "", "; Package Additions", "", "+ base\\command", "+ util\\find"}},
                      WriteCase{"NothingPending",
                                false,
                                true,
                                {kHeader, "", "; Package Additions", "", "", "; Package Removals", ""}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// One load. In the states 0 is off and 2 is on; for a group 1 means that some of its packages are
// on, as in BASE=1 with KERNEL alone.
struct ReadCase {
  const char* name;
  Strings lines;
  bool includeRemovals;
  const char* states;  // States() after reading
};

// The catalogue of ReadCustomizationTest with its group marks up to date.
const char* const kUnchanged = "BASE=1[COMMAND=0 X=0 KERNEL=2] OTHER=0[COMMAND=0] UTIL=1[EDIT=0 FIND=2]";

class ReadCustomizationTest : public ::testing::TestWithParam<ReadCase> {};

// BASE: COMMAND, X, KERNEL (on); OTHER: COMMAND; UTIL: EDIT (locked), FIND (on). The group
// marks start stale (blank), so every case also shows them brought up to date.
TEST_P(ReadCustomizationTest, AppliesTheLinesByPackageName) {
  const ReadCase& c = GetParam();
  DosRig rig;
  rig.tree.put("C/CUSTOM.LST", CrLf(c.lines));
  std::string states;
  rig.Run([&](Kavelo& k) {
    // Installer mode keeps the version comparison out of these cases, so an added package ends as
    // StateOn. The version test below covers Manager mode.
    k.opt.RunMode = RunMode::Installer;
    CatalogueNode* base = AddGroup(k, "BASE");
    AddPackage(k, base, "COMMAND", StateOff);
    CatalogueNode* x = AddPackage(k, base, "X", StateOff);
    AddPackage(k, base, "KERNEL", StateOn);
    AddPackage(k, AddGroup(k, "OTHER"), "COMMAND", StateOff);
    CatalogueNode* util = AddGroup(k, "UTIL");
    AddPackage(k, util, "EDIT", StateOff)->Locked = true;
    AddPackage(k, util, "FIND", StateOn);
    // The cursor stands on X, not on the first package, so a load that moved it while searching
    // and did not put it back would fail the checks below.
    k.cat.CurrentGroup = base;
    k.cat.CurrentPackage = x;

    ReadCustomization(k, "C:\\CUSTOM.LST", c.includeRemovals);

    states = States(k);
    EXPECT_EQ(k.cat.CurrentGroup, base);
    EXPECT_EQ(k.cat.CurrentPackage, x);
    EXPECT_EQ(x->CommittedState, StateOff);  // the changes stay pending
  });
  EXPECT_EQ(states, c.states);
}

// One "+" line turns on both COMMAND packages, since the group part is not compared. "+x" is
// dropped as too short, while "+ x" and "-util\find" get through. In the last case 246 "#" fill
// the first piece exactly, which leaves "+ x" as the second.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadCustomizationTest,
    ::testing::Values(ReadCase{"GroupPartIgnored",
                               {"+ OTHER\\COMMAND"},
                               false,
                               "BASE=1[COMMAND=2 X=0 KERNEL=2] OTHER=2[COMMAND=2] UTIL=1[EDIT=0 FIND=2]"},
                      ReadCase{"NoBlankAfterThePlus",
                               {"+OTHER\\COMMAND"},
                               false,
                               "BASE=1[COMMAND=2 X=0 KERNEL=2] OTHER=2[COMMAND=2] UTIL=1[EDIT=0 FIND=2]"},
                      ReadCase{"OneLetterNameTooShort", {"+x"}, false, kUnchanged},
                      ReadCase{"OneLetterNameAfterABlank",
                               {"  + x  "},
                               false,
                               "BASE=1[COMMAND=0 X=2 KERNEL=2] OTHER=0[COMMAND=0] UTIL=1[EDIT=0 FIND=2]"},
                      ReadCase{
                          "RemovalIgnoredWithoutTheCheckBox", {"- base\\kernel", "-util\\find"}, false, kUnchanged},
                      ReadCase{"RemovalWithTheCheckBox",
                               {"- base\\kernel", "-util\\find"},
                               true,
                               "BASE=0[COMMAND=0 X=0 KERNEL=0] OTHER=0[COMMAND=0] UTIL=0[EDIT=0 FIND=0]"},
                      ReadCase{"LockedPackageKeepsItsState", {"+ util\\edit"}, false, kUnchanged},
                      ReadCase{"WholeGroupAddedShowsOn",
                               {"; comment", "", "+ base\\command", "+ base\\x"},
                               false,
                               "BASE=2[COMMAND=2 X=2 KERNEL=2] OTHER=2[COMMAND=2] UTIL=1[EDIT=0 FIND=2]"},
                      ReadCase{"OtherLinesIgnored",
                               {"; + base\\x", "* base\\x", "x + base\\x", "+", "+ ", "+ base\\", "+ nosuch"},
                               false,
                               kUnchanged},
                      // The reader takes a line in 246-byte pieces, each one a line of its own.
                      ReadCase{"EachPieceOfALongLine",
                               {std::string(246, '#') + "+ x"},
                               false,
                               "BASE=1[COMMAND=0 X=2 KERNEL=2] OTHER=0[COMMAND=0] UTIL=1[EDIT=0 FIND=2]"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadCustomization, AMissingFileChangesNothing) {
  DosRig rig;
  rig.Run([](Kavelo& k) {
    CatalogueNode* base = AddGroup(k, "BASE");
    // AddGroup starts the mark at off, and bringing it up to date would raise it to 2, as the
    // group's one package is on. The 0 expected below shows that the marks are not touched when
    // there is no file to read.
    AddPackage(k, base, "COMMAND", StateOn);  // the group's mark stays as it was
    ReadCustomization(k, "C:\\NOSUCH.LST", true);
    EXPECT_EQ(States(k), "BASE=0[COMMAND=2]");
    // A name of a character device is no file: the clock would answer for ever.
    ReadCustomization(k, "C:\\CLOCK$", true);
    // DOS takes a device name with an extension as the device itself, so CON.LST is the console.
    ReadCustomization(k, "CON.LST", true);
    EXPECT_EQ(States(k), "BASE=0[COMMAND=2]");
  });
}

struct VersionCase {
  RunMode mode;
  const char* installed;  // "" for no installed metadata
  const char* media;
  uint8_t state;
};

// "+" loads the versions of a package not yet checked; in Manager mode a differing version is
// updated when the installed one is older in plain text order, else replaced.
TEST(ReadCustomization, AddingAPackageWithADifferingVersion) {
  // Text order goes character by character: "1.10" counts as older than "1.9" because "1" sorts
  // before "9". Versions that differ in letter case alone count as equal, and with no installed
  // version there is nothing to compare. Installer and Lists modes give StateOn even when the
  // versions differ.
  const VersionCase cases[] = {
      {RunMode::Manager, "1.2", "1.3", StateUpdate},  {RunMode::Manager, "2.0", "1.9", StateReplace},
      {RunMode::Manager, "1.10", "1.9", StateUpdate}, {RunMode::Manager, "1.3a", "1.3A", StateOn},
      {RunMode::Manager, "", "1.3", StateOn},         {RunMode::Installer, "1.2", "1.3", StateOn},
      {RunMode::Lists, "1.2", "1.3", StateOn},
  };
  for (const VersionCase& c : cases) {
    // A new rig for each case: metadata left on C: by an earlier one would give the case without
    // an installed version something to compare.
    DosRig rig;
    rig.Env("DOSDIR=C:\\DOS");
    if (*c.installed)
      rig.tree.put("C/DOS/APPINFO/EDIT.LSM",
                   CrLf({"Begin3", "Title: Edit", std::string("Version: ") + c.installed, "End"}));
    rig.tree.put("D/PKGINFO/EDIT.TXT", CrLf({"Begin3", "Title: Edit", std::string("Version: ") + c.media, "End"}));
    rig.tree.put("C/CUSTOM.LST", "+ util\\edit\r\n");
    rig.Run([&](Kavelo& k) {
      k.opt.RunMode = c.mode;
      k.cat.PackageInfoDir = "D:\\PKGINFO";
      // EDIT is committed as on and then switched off, a pending removal that the "+" line has to
      // turn round.
      CatalogueNode* edit = AddPackage(k, AddGroup(k, "UTIL"), "EDIT", StateOn);
      edit->State = StateOff;
      ReadCustomization(k, "C:\\CUSTOM.LST", false);
      EXPECT_EQ(edit->State, c.state) << int(c.mode) << " " << c.installed << " " << c.media;
      // The versions are loaded in all the cases, also in the modes that do not act on them.
      EXPECT_TRUE(edit->VersionsChecked);
      EXPECT_EQ(StrRefText(edit->MediaVersion).str(), c.media);
    });
  }
}

}  // namespace
}  // namespace kavelo::testing
