/*
 * Runs the catalogue's media scan inside a simulated DOS PC over the example machine's drives and
 * checks what it finds. One test compares a plain scan with a full expected listing; the other
 * first has VOLKIT install and remove packages on a copy of drive C, then scans the result. The
 * test bodies run as the KAVELO program, whose Kavelo object is gone once Run returns, so they
 * copy names, states and texts into outer strings for the later checks.
 */
#include <gtest/gtest.h>

#include "editor/catalogue/metadata.h"
#include "editor/catalogue/scan.h"
#include "editor/services/dos_services.h"
#include "platform/programs/volkit.h"
#include "platform/shell/command.h"
#include "tests/editor/catalogue/bare_kavelo.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// The demo machine's drives, as its run-kavelo.sh maps them (the scan writes nothing).
fs::path DemoMachine() { return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "examples" / "demo-machine"; }

TEST(DemoMachine, ScansAsABelievableDistribution) {
  DosRig rig;
  rig.drives['C'] = DemoMachine() / "C";
  rig.drives['D'] = DemoMachine() / "D";
  ASSERT_TRUE(fs::is_directory(rig.drives['D'])) << rig.drives['D'];
  rig.startDirectory = "D:\\";
  rig.Env("DOSDIR=C:\\ORDANE");
  rig.Env("TEMP=C:\\TEMP");
  Strings groups;
  std::string editTitle, kavelo;
  int code = rig.Run([&](Kavelo& k) {
    ScanMedia(k);
    EXPECT_EQ(k.cat.MediaDir.str(), "D:\\PACKAGES\\");
    EXPECT_EQ(k.cat.PackageInfoDir.str(), "D:\\PACKAGES\\..\\PKGINFO");
    for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next) {
      // An empty name leaves a leading blank, as in " Installed!:", and an empty title gives "EDIT
      // :".
      std::string line = g->Name.str() + " " + StrRefText(g->Text).str() + ":";
      for (CatalogueNode* p = g->Children; p; p = p->Next) {
        line += " " + p->Name.str() + "=" + std::to_string(p->State);
        EXPECT_FALSE(StrRefText(p->Text).empty()) << p->Name.str();
        if (p->Name == "EDIT") editTitle = StrRefText(p->Children->Text).str();
        if (p->Name == "KAVELO") kavelo = p->Locked ? "locked" : "free";
      }
      groups.push_back(line);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(groups,
            (Strings{" Installed!: OLDSHELL=2", "BASE Base System: COMMAND=2 KAVELO=2 KERNEL=2 MEMKIT=0 ROVANT=2",
                     "EDIT : EDIT=2 PICO=0", "GAMES Games: MINES=0 TETRIS=0", "NET Networking: FTPC=0 WATTCP=0",
                     "UTIL : FIND=2 SYSINFO=0 XCOPY=0 ZIPTOOL=0"}));
  // An older installed version does not change the state: EDIT is still 2 in the listing, with 0.8
  // installed and 0.9 offered.
  EXPECT_EQ(editTitle, "Text editor (0.9, 0.8 installed)");
  EXPECT_EQ(kavelo, "locked");
}

// What the package manager writes is what the catalogue reads: a package it installs counts as
// installed with the version of its metadata and shows its list; one it removes is gone.
TEST(DemoMachine, PackagesThatVolkitInstallsAndRemovesScanThatWay) {
  DosRig rig;
  // VOLKIT changes drive C, so it works on a temporary copy and the example files stay as they
  // are.
  fs::copy(DemoMachine() / "C", rig.tree.drive('C'),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  rig.drives['D'] = DemoMachine() / "D";
  rig.programs = {pc::commandInterpreterProgram(), pc::volkitProgram()};
  rig.startDirectory = "D:\\";
  rig.Env("DOSDIR=C:\\ORDANE");
  rig.Env("TEMP=C:\\TEMP");
  std::string pico, files;
  bool oldShellListed = false;
  int code = rig.Run([&](Kavelo& k) {
    // /C makes COMMAND.COM return after the one command, so both changes are made before ScanMedia
    // starts.
    RunProgram(k.svc, "Z:\\COMMAND.COM", "/C C:\\ORDANE\\BIN\\VOLKIT.EXE install D:\\PACKAGES\\EDIT\\PICO.zip");
    EXPECT_EQ(k.svc.DosError, 0);
    RunProgram(k.svc, "Z:\\COMMAND.COM", "/C C:\\ORDANE\\BIN\\VOLKIT.EXE remove OLDSHELL");
    ScanMedia(k);
    for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
      for (CatalogueNode* p = g->Children; p; p = p->Next) {
        if (p->Name == "OLDSHELL") oldShellListed = true;
        if (p->Name != "PICO") continue;
        pico = std::to_string(p->State) + " " + StrRefText(p->InstalledVersion).str();
        k.cat.CurrentGroup = g;
        // ReleaseDescriptions spares the current package, so a release during the append cannot
        // free PICO's lines.
        k.cat.CurrentPackage = p;
        // Drops lines the package already has, so that `files` holds the list alone.
        FreeChildren(k, p);
        AppendFileList(k, "C:\\ORDANE\\PACKAGES\\PICO.LST");
        for (CatalogueNode* line = p->Children; line; line = line->Next) files += StrRefText(line->Text).str() + "|";
      }
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(rig.console.find("PICO installed: 3 files."), std::string::npos) << rig.console;
  EXPECT_EQ(pico, "2 1.3");
  // The bars at both ends make the three names match as whole, consecutive lines.
  EXPECT_NE(files.find("|bin\\pico.exe|doc\\pico\\readme.txt|appinfo\\pico.lsm|"), std::string::npos) << files;
  EXPECT_FALSE(oldShellListed);
}

}  // namespace
}  // namespace kavelo::testing
