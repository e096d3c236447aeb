// The installer's package lists written by OK in Lists, Config and Installer mode.
#include "editor/ui/package_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/toolkit/screen.h"
#include "tests/editor/catalogue/dos_rig.h"
#include "tests/editor/ui/catalogue_builder.h"

namespace kavelo::testing {
namespace {

// base\command in the BASE list, util\edit in ALL, games\blocks in EXTRA, base\kernel in none.
void ListsCatalogue(Kavelo& k) {
  // The state decides the list: StateOn goes to BASE, StateUpdate to ALL, StateReplace to EXTRA,
  // and StateOff to none. One package of each kind is enough to tell the lists apart.
  CatalogueNode* base = AddGroup(k, "BASE");
  AddPackage(k, base, "COMMAND", StateOn);
  AddPackage(k, base, "KERNEL", StateOff);
  AddPackage(k, AddGroup(k, "GAMES"), "BLOCKS", StateReplace);
  AddPackage(k, AddGroup(k, "UTIL"), "EDIT", StateUpdate);
}

// The lists of that catalogue, line by line.
const std::string kBase = "; Ordane Installer Package List File\r\n\r\n; BASE Packages\r\n\r\nbase\\command\r\n";
// The lists are cumulative: the full one repeats the base list and the extra one repeats both. The
// constants build on each other, so they must stay in this order.
const std::string kFull = kBase + "\r\n; ALL Packages\r\n\r\nutil\\edit\r\n";
const std::string kXtra = kFull + "\r\n; EXTRA Packages\r\n\r\ngames\\blocks\r\n";

// One run mode with the files it must write and the files it must leave alone.
struct BuildCase {
  const char* name;
  RunMode mode;
  const char* settingsDir;
  std::map<std::string, std::string> written;  // host path under the tree -> content
  std::map<std::string, std::string> kept;     // files that must keep their old content
};

class BuildListsTest : public ::testing::TestWithParam<BuildCase> {};

// Every list starts afresh: an older file with other packages is replaced, not extended.
TEST_P(BuildListsTest, WritesTheRunModesFilesAfreshThenRestoresTheScreen) {
  const BuildCase& c = GetParam();
  DosRig rig;
  rig.startDirectory = "C:\\WORK";
  rig.tree.dir("C/WORK");
  // Each expected file exists beforehand with a stale entry, so appending to it would show in the
  // comparison.
  for (const auto& [path, content] : c.written)
    rig.tree.put(path, "; Ordane Installer Package List File\r\nold\\stale\r\n");
  for (const auto& [path, content] : c.kept) rig.tree.put(path, content);
  rig.Run([&](Kavelo& k) {
    k.opt.RunMode = c.mode;
    k.opt.SettingsDir = c.settingsDir;
    ListsCatalogue(k);
    k.tk.TextAttr = 0x1F;
    WriteText(k.tk, "the main window");
    WriteBuildLists(k);
  });
  for (const auto& [path, content] : c.written) EXPECT_EQ(rig.tree.read(path), content) << path;
  for (const auto& [path, content] : c.kept) EXPECT_EQ(rig.tree.read(path), content) << path;
  // 24 line breaks and nothing else: no character of the text written above, or of the list
  // writing, may be left on the screen.
  EXPECT_EQ(rig.screen, std::string(24, '\n'));
}

// Lists mode writes three files to the current directory even though a settings directory is set.
// Config mode writes two files, under other names, into the settings directory and has no extra
// list.
INSTANTIATE_TEST_SUITE_P(
    Modes, BuildListsTest,
    ::testing::Values(
        BuildCase{"Lists",
                  RunMode::Lists,
                  "ZEL\\SETTINGS\\",
                  {{"C/WORK/PKG_BASE.LST", kBase}, {"C/WORK/PKG_FULL.LST", kFull}, {"C/WORK/PKG_XTRA.LST", kXtra}},
                  {{"C/WORK/ZEL/SETTINGS/PKG_BASE.LST", "settings\r\n"}}},
        BuildCase{"Config",
                  RunMode::Config,
                  "\\VARNOK\\SETUP\\",
                  {{"C/VARNOK/SETUP/QZPLBASE.LST", kBase}, {"C/VARNOK/SETUP/QZPLFULL.LST", kFull}},
                  {{"C/WORK/PKG_BASE.LST", "cwd\r\n"}}}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(WriteInstallerSelection, OnlyReferenceLinesInTempAndTheScreenKept) {
  struct Case {
    const char* temp;  // nullptr: TEMP unset
    const char* file;
  };
  // TEMP works with or without its final backslash. When it is unset the file goes to the root of
  // C:, not to the current directory C:\WORK.
  for (const Case& c : {Case{"C:\\TEMP\\", "C/TEMP/KAVELO.LST"}, Case{"C:\\TEMP", "C/TEMP/KAVELO.LST"},
                        Case{nullptr, "C/KAVELO.LST"}}) {
    DosRig rig;
    rig.startDirectory = "C:\\WORK";
    rig.tree.dir("C/WORK");
    // The old content is 36 bytes and the new one 25, so a file that was overwritten but not cut
    // off would show a remainder.
    rig.tree.put(c.file, "base\\stale\r\nutil\\stale\r\nutil\\stale\r\n");
    if (c.temp) rig.Env(std::string("TEMP=") + c.temp);
    rig.Run([](Kavelo& k) {
      k.opt.RunMode = RunMode::Installer;
      ListsCatalogue(k);
      // UTIL was the last group added, so the tail of the group list is where FIND belongs. EDIT
      // and BLOCKS are missing from the expected file because only StateOn packages are written.
      AddPackage(k, k.cat.GroupListTail, "FIND", StateOn);
      WriteText(k.tk, "the installer's screen");
      WriteInstallerSelection(k);
    });
    EXPECT_EQ(rig.tree.read(c.file), "base\\command\r\nutil\\find\r\n") << c.file;
    EXPECT_EQ(rig.screen.substr(0, rig.screen.find('\n')), "the installer's screen");
  }
}

}  // namespace
}  // namespace kavelo::testing
