#include <gtest/gtest.h>

#include "editor/catalogue/metadata.h"
#include "editor/catalogue/scan.h"
#include "editor/ui/theme.h"
#include "tests/editor/catalogue/bare_kavelo.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// One line per group, 'NAME "Title" state: PKG=state PKG=stateL ...' (L: locked).
Strings Dump(Kavelo& k) {
  Strings out;
  // Groups and packages are printed in list order, not sorted here, so the expected strings also
  // pin the order the scan produces. KERNEL.ZIP is created before COMMAND.ZIP in the first test,
  // yet COMMAND must be printed first.
  for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next) {
    std::string line = g->Name.str() + " \"" + StrRefText(g->Text).str() + "\" " + std::to_string(g->State) + ":";
    for (CatalogueNode* p = g->Children; p; p = p->Next)
      line += " " + p->Name.str() + "=" + std::to_string(p->State) + (p->Locked ? "L" : "");
    out.push_back(line);
  }
  return out;
}

// An installed system on C: (DOSDIR C:\ORDANE, TEMP C:\TEMP) and media on D:.
struct ScanRig : DosRig {
  // VOLKIT.EXE and an existing TEMP directory are preconditions of the scan in manager mode.
  // Without them it ends the program with code 100 or 2 and builds no catalogue.
  ScanRig() {
    Env("DOSDIR=C:\\ORDANE");
    Env("TEMP=C:\\TEMP");
    tree.put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
    tree.dir("C/TEMP");
  }
  // The .LST file alone makes a package count as installed: EDIT is set up without a version and
  // still gets state 2. The .LSM file, which carries the title and version, is written only when a
  // version is given.
  void Installed(const std::string& name, const std::string& version = "") {
    tree.put("C/ORDANE/PACKAGES/" + name + ".LST", "BIN\\" + name + ".EXE\r\n");
    if (!version.empty())
      tree.put("C/ORDANE/APPINFO/" + name + ".LSM",
               "Begin3\r\nTitle: " + name + "\r\nVersion: " + version + "\r\nEnd\r\n");
  }
  struct Result {
    int code = 0;
    std::string mediaDir, infoDir;
    Strings catalogue;
    bool currentIsFirst = false;
  };
  // The run mode must be set before ScanMedia, which picks its checks, media directory and states
  // by it. `after` runs last, on the live catalogue, so what it changes does not reach the Result.
  Result Scan(RunMode mode = RunMode::Manager, const std::function<void(Kavelo&)>& after = {}) {
    Result r;
    r.code = Run([&](Kavelo& k) {
      k.opt.RunMode = mode;
      LoadTheme(k);
      ScanMedia(k);
      r.mediaDir = k.cat.MediaDir.str();
      r.infoDir = k.cat.PackageInfoDir.str();
      r.catalogue = Dump(k);
      // The comparison also holds for an empty catalogue in which both pointers are null, so it
      // says something only together with a catalogue that has groups.
      r.currentIsFirst = k.cat.CurrentGroup == k.cat.GroupList && k.cat.CurrentPackage == nullptr;
      if (after) after(k);
    });
    return r;
  }
};

// Group states follow from the packages: BASE has KERNEL at 2 and the others at 0, which gives 1
// for a mixed group. OLDSHELL is installed but not on the media, so it lands in the nameless
// "Installed!" group at the front. The directory EMPTY gives no group and README.TXT no package.
TEST(ScanMedia, ManagerCatalogueFromTheMediaAndTheInstalledSystem) {
  ScanRig rig;
  rig.startDirectory = "D:\\";
  rig.tree.put("D/PACKAGES/BASE/KERNEL.ZIP");
  rig.tree.put("D/PACKAGES/BASE/COMMAND.ZIP");
  rig.tree.put("D/PACKAGES/BASE/ROVANT.ZIP");
  // Fields are separated by tabs. The third field of the first line becomes the group title, shown
  // as "Base System", and each later line gives name, version and description. The lower-case
  // "kernel" must still match KERNEL.ZIP.
  rig.tree.put("D/PACKAGES/BASE/INDEX.LST", "QZ-REPOV1\t1\tbase system\r\nkernel\t2043\tThe kernel\r\n");
  rig.tree.put("D/PACKAGES/UTIL/FIND.ZIP");
  rig.tree.put("D/PACKAGES/UTIL/EDIT.ZIP");
  rig.tree.put("D/PACKAGES/UTIL/README.TXT");
  rig.tree.dir("D/PACKAGES/EMPTY");
  rig.tree.put("D/PKGINFO/FIND.TXT", "Begin3\r\nTitle: Find text\r\nVersion: 3.0\r\nEnd\r\n");
  rig.Installed("KERNEL", "2042");
  rig.Installed("EDIT");
  rig.Installed("OLDSHELL", "0.3");
  ScanRig::Result r = rig.Scan(RunMode::Manager, [](Kavelo& k) {
    // Nodes are reached by position: "Installed!" comes first, BASE next, and KERNEL follows
    // COMMAND. The names are asserted before the details, so a change of order fails there and not
    // in a comparison against the wrong package.
    CatalogueNode* base = k.cat.GroupList->Next;
    CatalogueNode* kernel = base->Children->Next;
    ASSERT_EQ(kernel->Name.str(), "KERNEL");
    EXPECT_EQ(StrRefText(kernel->Text).str(), "The kernel");
    EXPECT_EQ(StrRefText(kernel->MediaVersion).str(), "2043");
    EXPECT_EQ(StrRefText(kernel->InstalledVersion).str(), "");  // described by the index: no metadata read
    // UTIL has no index, so the title and version of FIND come from PKGINFO\FIND.TXT, and its
    // first description line joins them as "Find text (3.0)".
    CatalogueNode* find = base->Next->Children->Next;
    ASSERT_EQ(find->Name.str(), "FIND");
    EXPECT_EQ(StrRefText(find->Text).str(), "Find text");
    EXPECT_EQ(Lines(find).front(), "Find text (3.0)");
    CatalogueNode* old = k.cat.GroupList->Children;
    EXPECT_EQ(StrRefText(old->InstalledVersion).str(), "0.3");
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.mediaDir, "D:\\PACKAGES\\");
  // The information directory is a sibling of PACKAGES and is kept with its ".." unexpanded, so
  // the comparison is with that literal text.
  EXPECT_EQ(r.infoDir, "D:\\PACKAGES\\..\\PKGINFO");
  EXPECT_EQ(r.catalogue,
            (Strings{" \"Installed!\" 2: OLDSHELL=2", "BASE \"Base System\" 1: COMMAND=0 KERNEL=2 ROVANT=0L",
                     "UTIL \"\" 1: EDIT=2 FIND=0"}));
  EXPECT_TRUE(r.currentIsFirst);
  EXPECT_NE(rig.screen.find("Please standby..."), std::string::npos);
}

// KERNEL is the only installed package and the media has it too, so nothing is left for the
// "Installed!" group and BASE comes first. BASE gets 2 because its only package is at 2.
TEST(ScanMedia, InstalledGroupIsDroppedWhenTheMediaHoldsEverything) {
  ScanRig rig;
  rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
  rig.Installed("KERNEL");
  ScanRig::Result r = rig.Scan();
  EXPECT_EQ(r.mediaDir, "C:\\PACKAGES\\");
  EXPECT_EQ(r.catalogue, (Strings{"BASE \"\" 2: KERNEL=2"}));
}

TEST(ScanMedia, HiddenArchivesAreSkippedHiddenDirectoriesCount) {
  ScanRig rig;
  rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
  rig.tree.put("C/PACKAGES/BASE/SECRET.ZIP");
  rig.tree.put("C/PACKAGES/HIDDEN/TOOL.ZIP");
  // Hiding relies on extended attributes of the host file system. Where they are not kept the
  // files would stay visible and the expectation would be wrong, so the test is skipped.
  if (!rig.tree.hide("C/PACKAGES/BASE/SECRET.ZIP") || !rig.tree.hide("C/PACKAGES/HIDDEN"))
    GTEST_SKIP() << "the host file system keeps no user extended attributes";
  EXPECT_EQ(rig.Scan().catalogue, (Strings{"BASE \"\" 0: KERNEL=0", "HIDDEN \"\" 0: TOOL=0"}));
}

TEST(ScanMedia, LockedPackagesOnlyInManagerMode) {
  for (RunMode mode : {RunMode::Manager, RunMode::Lists}) {
    // Each mode gets its own rig, so nothing from the manager run can carry over. The expected
    // lines differ only in the L marks of KAVELO and ROVANT.
    ScanRig rig;
    rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
    rig.tree.put("C/PACKAGES/BASE/KAVELO.ZIP");
    rig.tree.put("C/PACKAGES/BASE/ROVANT.ZIP");
    const char* expected = mode == RunMode::Manager ? "BASE \"\" 0: KAVELO=0L KERNEL=0 ROVANT=0L"
                                                    : "BASE \"\" 0: KAVELO=0 KERNEL=0 ROVANT=0";
    EXPECT_EQ(rig.Scan(mode).catalogue, Strings{expected});
  }
}

struct PrerequisiteCase {
  const char* name;
  bool volkit;
  const char* temp;  // nullptr: unset
  RunMode mode;
  int code;
  // Text the screen must begin with. An empty message skips the screen checks, leaving only the
  // exit code to compare.
  const char* message;
};

class PrerequisiteTest : public ::testing::TestWithParam<PrerequisiteCase> {};

TEST_P(PrerequisiteTest, StopsWithMessageAndCode) {
  const PrerequisiteCase& c = GetParam();
  // ScanRig would supply VOLKIT and TEMP by itself, so the plain rig is used. The media and
  // C:\TEMP are present in every case, which leaves VOLKIT and the TEMP variable as the only
  // things that can stop the scan.
  DosRig rig;
  rig.Env("DOSDIR=C:\\ORDANE");
  if (c.volkit) rig.tree.put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
  if (c.temp) rig.Env(std::string("TEMP=") + c.temp);
  rig.tree.dir("C/TEMP");
  rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
  // The body returns nothing, so a code other than 0 means that ScanMedia ended the program
  // itself.
  int code = rig.Run([&](Kavelo& k) {
    k.opt.RunMode = c.mode;
    ScanMedia(k);
  });
  EXPECT_EQ(code, c.code);
  if (*c.message) {
    EXPECT_EQ(rig.screen.substr(0, std::string(c.message).size()), c.message);
    // The standby text must be absent, which shows that the prerequisites are checked before the
    // scan announces itself.
    EXPECT_EQ(rig.screen.find("Please standby"), std::string::npos);
  }
}

// With both VOLKIT and TEMP missing the code is 100, not 2, which fixes the order of the checks. A
// TEMP that names a directory that does not exist is reported just like an unset one. Installer
// mode runs to the end with neither present.
INSTANTIATE_TEST_SUITE_P(Cases, PrerequisiteTest,
                         ::testing::Values(PrerequisiteCase{"no_volkit", false, "C:\\TEMP", RunMode::Manager, 100,
                                                            "unable to located package manager VOLKIT."},
                                           PrerequisiteCase{"volkit_checked_first", false, nullptr, RunMode::Lists, 100,
                                                            "unable to located package manager VOLKIT."},
                                           PrerequisiteCase{"no_temp", true, nullptr, RunMode::Config, 2,
                                                            "TEMP environment variable is not set."},
                                           PrerequisiteCase{"missing_temp_dir", true, "C:\\NOTEMP", RunMode::Manager, 2,
                                                            "TEMP environment variable is not set."},
                                           PrerequisiteCase{"installer_checks_nothing", false, nullptr,
                                                            RunMode::Installer, 0, ""},
                                           PrerequisiteCase{"all_present", true, "C:\\TEMP", RunMode::Manager, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProbeCase {
  const char* name;
  std::vector<std::string> files;  // created under the tree
  std::vector<std::string> env;
  const char* startDirectory;
  RunMode mode;
  const char* mediaDir;
  const char* infoDir;
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, FindsTheMediaAndItsPackageInformation) {
  const ProbeCase& c = GetParam();
  ScanRig rig;
  for (const std::string& f : c.files) {
    // A trailing slash asks for a directory, NAME=text for a file with that text, and a bare name
    // for an empty file. Only the first '=' splits, so the text may contain more of them. An entry
    // must not be empty, since its last character is read.
    size_t eq = f.find('=');
    if (f.back() == '/')
      rig.tree.dir(f);
    else
      rig.tree.put(f.substr(0, eq), eq == std::string::npos ? "" : f.substr(eq + 1));
  }
  for (const std::string& e : c.env) rig.Env(e);
  rig.startDirectory = c.startDirectory;
  ScanRig::Result r = rig.Scan(c.mode);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.mediaDir, c.mediaDir);
  // PKGINFO or PKG_INFO is taken where it exists, and PKG-INFO is the fallback when neither does.
  // For media at a drive root the directory is looked for in the root itself, without "..".
  EXPECT_EQ(r.infoDir, c.infoDir);
}

// The cases pin which place wins. FMEDIA beats C:\PACKAGES after its blanks are trimmed, but is
// passed over when its directory is missing. From KAVELO.DAT the last line that is not blank
// counts: "\other" and the empty line are ignored and "  \distrib\packages  " becomes
// C:\DISTRIB\PACKAGES\. Finding no media is no error: the code stays 0 and the media directory is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeTest,
    // clang-format off
    ::testing::Values(
        ProbeCase{"packages_on_current_drive", {"D/PACKAGES/BASE/KERNEL.ZIP", "D/PKGINFO/"}, {}, "D:\\",
                  RunMode::Manager, "D:\\PACKAGES\\", "D:\\PACKAGES\\..\\PKGINFO"},
        ProbeCase{"media_at_a_drive_root", {"E/BASE/COMMAND.ZIP", "E/PKGINFO/"}, {}, "C:\\", RunMode::Manager,
                  "E:\\", "E:\\PKGINFO"},
        ProbeCase{"hint_file_last_line",
                  {"C/KAVELO.DAT=\\other\r\n  \\distrib\\packages  \r\n\r\n", "C/DISTRIB/PACKAGES/BASE/KERNEL.ZIP",
                   "C/PACKAGES/BASE/KERNEL.ZIP"},
                  {},
                  "C:\\",
                  RunMode::Manager,
                  "C:\\DISTRIB\\PACKAGES\\",
                  "C:\\DISTRIB\\PACKAGES\\..\\PKG-INFO"},
        ProbeCase{"varnok_packages", {"C/VARNOK/PACKAGES/BASE/KERNEL.ZIP"}, {}, "C:\\", RunMode::Manager,
                  "C:\\VARNOK\\PACKAGES\\", "C:\\VARNOK\\PACKAGES\\..\\PKG-INFO"},
        ProbeCase{"current_directory", {"C/WORK/BASE/KERNEL.ZIP", "C/PKG_INFO/"}, {}, "C:\\WORK", RunMode::Manager,
                  "C:\\WORK\\", "C:\\WORK\\..\\PKG_INFO"},
        ProbeCase{"command_zip_needs_the_directory", {"C/PACKAGES/BASE/COMMAND.ZIP"}, {}, "C:\\", RunMode::Manager,
                  "C:\\PACKAGES\\", "C:\\PACKAGES\\..\\PKG-INFO"},
        ProbeCase{"fmedia_wins", {"C/PACKAGES/BASE/KERNEL.ZIP", "D/MEDIA/X/A.ZIP"}, {"FMEDIA= d:\\media "}, "C:\\",
                  RunMode::Manager, "D:\\MEDIA\\", "D:\\MEDIA\\..\\PKG-INFO"},
        ProbeCase{"missing_fmedia_is_ignored", {"C/PACKAGES/BASE/KERNEL.ZIP"}, {"FMEDIA=D:\\NONE"}, "C:\\",
                  RunMode::Manager, "C:\\PACKAGES\\", "C:\\PACKAGES\\..\\PKG-INFO"},
        ProbeCase{"nothing_found", {}, {}, "C:\\", RunMode::Manager, "", "\\..\\PKG-INFO"},
        ProbeCase{"installer_takes_the_root", {"C/PACKAGES/BASE/KERNEL.ZIP", "C/PKGINFO/"}, {}, "C:\\",
                  RunMode::Installer, "C:\\", "C:\\PKGINFO"}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.name); });

// State 2 here comes from QZPLBASE.LST, not from installed packages: KERNEL is listed and COMMAND
// is not, so BASE is mixed and gets 1. WELCOME.ZIP lies only under the FINSP directory and joins
// BASE because the list names base\welcome. TAMBRIL lies there too but is in no list, so UTIL
// keeps only FIND.
TEST(ScanMedia, InstallerModeStatesAndTheSetupSourcePackage) {
  ScanRig rig;
  rig.Env("FINSP=C:\\SRC");
  rig.tree.put("C/SRC/PACKAGES/BASE/WELCOME.ZIP");
  rig.tree.put("C/SRC/PACKAGES/UTIL/TAMBRIL.ZIP");  // not in the list: not added
  rig.tree.put("C/BASE/KERNEL.ZIP");
  rig.tree.put("C/BASE/COMMAND.ZIP");
  rig.tree.put("C/UTIL/FIND.ZIP");
  rig.tree.put("C/QZPLBASE.LST", "base\\kernel\r\nbase\\welcome\r\n");
  ScanRig::Result r = rig.Scan(RunMode::Installer);
  EXPECT_EQ(r.catalogue, (Strings{"BASE \"\" 1: COMMAND=0 KERNEL=2 WELCOME=2", "UTIL \"\" 0: FIND=0"}));
}

// A package in the BASE list gets 2, one only in FULL gets 3, and one only in XTRA gets 4. KERNEL
// is in both BASE and FULL and must keep 2. The group reads 1 because its packages differ,
// although none of them is at 0.
TEST(ScanMedia, ListsModeStatesFromTheLists) {
  ScanRig rig;
  rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
  rig.tree.put("C/PACKAGES/BASE/EDIT.ZIP");
  rig.tree.put("C/PACKAGES/BASE/MORE.ZIP");
  rig.tree.put("C/ZEL/SETTINGS/PKG_BASE.LST", "base\\kernel\r\n");
  rig.tree.put("C/ZEL/SETTINGS/PKG_FULL.LST", "base\\edit\r\nbase\\kernel\r\n");
  rig.tree.put("C/ZEL/SETTINGS/PKG_XTRA.LST", "base\\more\r\n");
  Strings catalogue;
  // Run is called directly because SettingsDir has to be set before ScanMedia, and Scan offers a
  // hook only after it.
  rig.Run([&](Kavelo& k) {
    k.opt.RunMode = RunMode::Lists;
    k.opt.SettingsDir = "ZEL\\SETTINGS\\";  // as the command line finds it
    ScanMedia(k);
    catalogue = Dump(k);
    EXPECT_EQ(k.cat.InstalledGroup, nullptr);
  });
  EXPECT_EQ(catalogue, (Strings{"BASE \"\" 1: EDIT=3 KERNEL=2 MORE=4"}));
}

TEST(ScanMedia, HidesTheCursorAndKeepsItsShapeForTheRestore) {
  for (RunMode mode : {RunMode::Manager, RunMode::Installer}) {
    ScanRig rig;
    rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
    uint16_t before = 0, saved = 0, during = 0;
    rig.Run([&](Kavelo& k) {
      k.opt.RunMode = mode;
      before = GetCursorShape(k.tk);
      ScanMedia(k);
      saved = k.standby.SavedCursorShape;
      during = GetCursorShape(k.tk);
    });
    EXPECT_EQ(saved, before) << int(mode);
    EXPECT_EQ(during, 0x2000) << int(mode);
  }
}

// A package file named like a character device makes every file of the package name that
// device: the clock answers every read, the console waits for keys. Such files count as
// missing, so the scan and the full descriptions end.
TEST(ScanMedia, FilesNamedLikeDevicesCountAsMissing) {
  for (const char* device : {"CLOCK$", "CON"})
    for (bool onMedia : {true, false}) {
      ScanRig rig;
      const std::string name = device;
      rig.tree.put("C/PACKAGES/BASE/KERNEL.ZIP");
      // The index names the device in both variants. Without the .ZIP on the media that line
      // creates no package, and the name turns up only through the installed system.
      rig.tree.put("C/PACKAGES/BASE/INDEX.LST", "QZ-REPOV1\t1\tbase\r\n" + name + "\t2\tfrom the index\r\n");
      if (onMedia) {
        rig.tree.put("C/PACKAGES/BASE/" + name + ".ZIP");
        // This title must not appear: reading it would mean that a file named like the device had
        // been opened.
        rig.tree.put("C/PKGINFO/" + name + ".TXT", "Begin3\r\nTitle: never read\r\nEnd\r\n");
      }
      rig.Installed(name, "1.0");
      Strings described;
      ScanRig::Result r = rig.Scan(RunMode::Manager, [&](Kavelo& k) {
        k.opt.ShowFiles = true;
        // The current group and package serve as loop variables because LoadFullDetails is given
        // only the Kavelo and works on the current selection. Every package is visited, so one
        // that waited on a device would keep the run from ending.
        for (k.cat.CurrentGroup = k.cat.GroupList; k.cat.CurrentGroup; k.cat.CurrentGroup = k.cat.CurrentGroup->Next)
          for (k.cat.CurrentPackage = k.cat.CurrentGroup->Children; k.cat.CurrentPackage;
               k.cat.CurrentPackage = k.cat.CurrentPackage->Next) {
            LoadFullDetails(k);
            const CatalogueNode* p = k.cat.CurrentPackage;
            if (p->Name.str() == name)
              described.push_back(k.cat.CurrentGroup->Name.str() + ":" + StrRefText(p->Text).str() + ":" +
                                  std::to_string(Lines(p).size()));
          }
      });
      EXPECT_EQ(r.code, 0) << device;
      // On the media it has what its group index says; installed only, nothing at all.
      EXPECT_EQ(described, Strings{onMedia ? "BASE:from the index:4" : "::0"}) << device << " " << onMedia;
    }
}

}  // namespace
}  // namespace kavelo::testing
