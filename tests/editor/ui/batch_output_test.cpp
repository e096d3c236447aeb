// OK in Manager mode: the package action rule, and the package-manager runs through the batch
// file and the platform's command interpreter, with a test VOLKIT.EXE that records its calls.
#include "editor/ui/batch_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/services/dos_file.h"
#include "editor/services/dos_services.h"
#include "platform/dos/process.h"
#include "platform/shell/command.h"
#include "platform/shell/command_line.h"
#include "tests/editor/catalogue/dos_rig.h"
#include "tests/editor/ui/catalogue_builder.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// With "remove EDIT" as arguments, %1 is remove, %2 is EDIT and %3 to %9 expand to nothing. The
// tests compare this text byte for byte, CRLFs included.
constexpr char kBatchText[] = "@ECHO OFF\r\nC:\\DOS\\BIN\\VOLKIT.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n";

// True when every cell of the row has the attribute.
bool RowAttr(Kavelo& k, int y, uint8_t attr) {
  // All 80 columns count, so a line coloured just under its own text does not pass.
  for (int x = 0; x < 80; ++x)
    if (CellAttr(k, x, y) != attr) return false;
  return true;
}

// An installed system on C: (DOSDIR C:\DOS) with a placeholder C:\DOS\BIN\VOLKIT.EXE, behind
// which a test program runs; the command interpreter is the platform's own, watched.
struct ManagerRig : DosRig {
  explicit ManagerRig(const std::string& temp = "C:\\TEMP") {
    Env("DOSDIR=C:\\DOS");
    Env("TEMP=" + temp);
    tree.put("C/DOS/BIN/VOLKIT.EXE", "MZ");
    tree.dir("C/TEMP");
    // Both TEMP directories of the parameterised test exist whichever one the rig is given, so a
    // batch file written to the wrong one would succeed and show up as a wrong path.
    tree.dir("C/TMP");
    consoleToScreen = true;  // the package manager's output lands between the action lines

    pc::ProgramInfo shell = pc::commandInterpreterProgram();
    // The capture copies the real factory before the assignment replaces it; calling shell.create
    // inside the lambda would make it call itself without end.
    shell.create = [this, real = shell.create] { return std::make_unique<WatchedShell>(*this, real()); };
    programs.push_back(shell);
    pc::ProgramInfo volkit;
    volkit.fileName = "VOLKIT.EXE";
    volkit.paragraphs = 0x100;
    // The program object is handed over to the caller, so what a run records goes into the rig,
    // where the test can still read it after Run.
    volkit.create = [this] { return std::make_unique<TestVolkit>(*this); };
    programs.push_back(volkit);
  }

  // The file's presence is what marks a package as installed, not its contents: the FRESH case
  // below creates an empty list and expects the same answer.
  void Installed(const std::string& name) { tree.put("C/DOS/PACKAGES/" + name + ".LST", "BIN\\" + name + ".EXE\r\n"); }

  Strings interpreterTails;               // the command lines COMMAND.COM was given
  std::vector<pc::FarPtr> childKeyboard;  // INT 09h as each run of COMMAND.COM found it
  Strings volkitCalls;                    // VOLKIT.EXE's arguments, one text per run
  Strings batchAtRun;                     // the batch file as each VOLKIT.EXE run found it
  // Must be set before Run in a test that gets as far as VOLKIT.EXE, because TestVolkit reads this
  // path on each of its runs.
  std::string batchRel;                   // where the batch file is expected, under the tree

 private:
  // The platform's COMMAND.COM, its command line and keyboard vector recorded first.
  struct WatchedShell : pc::Program {
    WatchedShell(ManagerRig& r, std::unique_ptr<pc::Program> real) : rig(r), inner(std::move(real)) {}
    int main(pc::Machine& m, pc::Regs& entry) override {
      // The tail is read before the real interpreter starts, since offset 80h of the PSP is also
      // the default disk transfer area and a file search may overwrite it.
      rig.interpreterTails.push_back(pc::psp::readCommandTail(m.mem(), pc::FarPtr(entry.ds, 0x80)));
      rig.childKeyboard.push_back(m.vector(0x09));
      return inner->main(m, entry);
    }
    ManagerRig& rig;
    std::unique_ptr<pc::Program> inner;
  };

  // Records its arguments and the batch file that ran it, and writes one line to CON.
  struct TestVolkit : pc::Program {
    explicit TestVolkit(ManagerRig& r) : rig(r) {}
    int main(pc::Machine& m, pc::Regs& entry) override {
      std::string call;
      // Splitting into words and joining them with single spaces drops the blanks that the empty
      // %3 to %9 leave at the end of the command line.
      for (const std::string& w : pc::shell::words(pc::psp::readCommandTail(m.mem(), pc::FarPtr(entry.ds, 0x80))))
        call += (call.empty() ? "" : " ") + w;
      rig.volkitCalls.push_back(call);
      // Read while the run is in progress, because the batch file is expected to be gone once
      // RunPackageManager is done.
      rig.batchAtRun.push_back(rig.tree.read(rig.batchRel));
      for (char c : "VOLKIT " + call + "\r\n") {
        pc::Regs r;
        // INT 21h function 02h writes the character in DL to standard output, so the line passes
        // through DOS like a real program's output.
        r.ah = 0x02;
        r.dl = uint8_t(c);
        m.intr(0x21, r);
      }
      return 0;
    }
    ManagerRig& rig;
  };
};

// Splits the screen text at its newlines and drops the empty rows at the end, while empty rows in
// between stay: "a\n\nb\n\n" gives "a", "", "b".
Strings ScreenRows(const std::string& screen) {
  Strings rows;
  size_t start = 0;
  for (size_t nl; (nl = screen.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.push_back(screen.substr(start, nl - start));
  // The text after the last newline has no newline to end it and is added here; when the screen
  // ends in a newline this adds an empty row, which the next loop removes.
  rows.push_back(screen.substr(start));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The first two fields set a package up, the last two are the actions expected for it.
struct ActionCase {
  uint8_t state;
  bool installed;
  bool remove;
  bool install;
};

TEST(PackageActionFor, FollowsTheStateAndTheInstalledTest) {
  // Remove needs an installed package in state Off, Update or Replace. Install follows from Update
  // and Replace in either case, and from On when the package is not installed. Mixed gives no
  // action.
  const std::vector<ActionCase> cases = {
      {StateOff, true, true, false},      {StateOff, false, false, false},   {StateMixed, true, false, false},
      {StateMixed, false, false, false},  {StateOn, true, false, false},     {StateOn, false, false, true},
      {StateUpdate, true, true, true},    {StateUpdate, false, false, true}, {StateReplace, true, true, true},
      {StateReplace, false, false, true},
  };
  ManagerRig rig;
  // The index in the name gives each case a file list of its own; here P0, P2, P4, P6 and P8 are
  // the installed ones.
  for (size_t i = 0; i < cases.size(); ++i)
    if (cases[i].installed) rig.Installed("P" + std::to_string(i));
  rig.Run([&](Kavelo& k) {
    CatalogueNode* g = AddGroup(k, "BASE");
    for (size_t i = 0; i < cases.size(); ++i) {
      const ActionCase& c = cases[i];
      CatalogueNode* p = AddPackage(k, g, ("P" + std::to_string(i)).c_str(), c.state);
      // Checked ahead of the actions, so a failure tells a wrong installed test from a wrong rule.
      EXPECT_EQ(IsPackageInstalled(k, p), c.installed) << i;
      PackageActions a = PackageActionFor(k, p);
      EXPECT_EQ(a.Remove, c.remove) << "state " << int(c.state) << " installed " << c.installed;
      EXPECT_EQ(a.Install, c.install) << "state " << int(c.state) << " installed " << c.installed;
    }
    // The test is made afresh: a file list written now counts at once.
    CatalogueNode* fresh = AddPackage(k, g, "FRESH", StateOn);
    // No FRESH.LST exists yet, so On means install; the same node must give the opposite answer
    // once the file is there.
    EXPECT_TRUE(PackageActionFor(k, fresh).Install);
    DosFile f;
    ASSERT_TRUE(CreateFile(k.svc, f, "C:\\DOS\\PACKAGES\\FRESH.LST"));
    CloseFile(k.svc, f);
    EXPECT_TRUE(IsPackageInstalled(k, fresh));
    EXPECT_FALSE(PackageActionFor(k, fresh).Install);
  });
}

TEST(MediaArchivePath, JoinsMediaGroupAndPackageAsTheCatalogueHoldsThem) {
  struct Case {
    const char* mediaDir;
    const char* group;
    const char* package;
    const char* path;
  };
  const Case cases[] = {{"D:\\PACKAGES\\", "BASE", "COMMAND", "D:\\PACKAGES\\BASE\\COMMAND.zip"},
                        {"D:\\PACKAGES", "BASE", "COMMAND", "D:\\PACKAGES\\BASE\\COMMAND.zip"},
                        {"E:\\", "Util", "edit", "E:\\Util\\edit.zip"}};
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    for (const Case& c : cases) {
      k.cat.MediaDir = c.mediaDir;
      CatalogueNode* g = AddGroup(k, c.group);
      EXPECT_EQ(MediaArchivePath(k, g, AddPackage(k, g, c.package, StateOn)).str(), c.path);
    }
  });
}

// batchRel and batchDos name the same file, once as the host sees it and once as DOS does.
struct TempCase {
  const char* name;
  const char* temp;
  const char* batchRel;  // under the host tree
  const char* batchDos;
};

class RunPackageManagerTest : public ::testing::TestWithParam<TempCase> {};

TEST_P(RunPackageManagerTest, RemovesAndInstallsInCatalogueOrderThroughTheBatchFile) {
  ManagerRig rig(GetParam().temp);
  rig.batchRel = GetParam().batchRel;
  // MIXED is installed as well, which shows that its state alone keeps it from being removed.
  for (const char* name : {"EDIT", "KERNEL", "OLD", "MIXED"}) rig.Installed(name);
  pc::FarPtr bios09, mine09, after09;
  Strings colouredRows;
  const int code = rig.Run([&](Kavelo& k) {
    // Has to come before the keyboard vector is replaced below: the vectors saved here are the
    // ones the child programs are expected to find.
    SaveRunVectors(k.svc);
    bios09 = k.m.vector(0x09);
    // A handler that does nothing is enough, as the test compares vector addresses and needs one
    // that differs from the BIOS's.
    mine09 = k.m.placeEntry(
        k.svc.Transfer + 0x0F00, [](pc::Regs&) {}, k.svc.Psp);
    SetIntVec(k.svc, 0x09, mine09);
    k.cat.MediaDir = "D:\\PACKAGES\\";
    // The expected runs follow the order of these calls, group by group, with a package's removal
    // ahead of its installation.
    CatalogueNode* base = AddGroup(k, "BASE");
    AddPackage(k, base, "EDIT", StateUpdate);  // installed: remove, then install
    AddPackage(k, base, "FIND", StateOn);      // install
    AddPackage(k, base, "KERNEL", StateOn);    // installed: nothing
    AddPackage(k, base, "MEM", StateOff);      // not installed: nothing
    CatalogueNode* util = AddGroup(k, "UTIL");
    AddPackage(k, util, "MIXED", StateMixed);  // nothing
    AddPackage(k, util, "OLD", StateOff);      // installed: remove
    AddPackage(k, util, "ZIP", StateReplace);  // not installed: install
    // This text is missing from the rows expected below, so the screen must be cleared before the
    // first action line.
    WriteText(k.tk, "the main window");

    RunPackageManager(k);

    // Taken before the next line puts the BIOS vector back, or the check for the program's own
    // handler would prove nothing.
    after09 = k.m.vector(0x09);
    SetIntVec(k.svc, 0x09, bios09);
    // Ten rows hold the five action lines and the five lines VOLKIT writes; the last two show that
    // the rows below stay grey. Attribute 4Fh is white on red, 1Fh white on blue and 07h light
    // grey on black.
    for (int y = 0; y < 12; ++y)
      colouredRows.push_back(RowAttr(k, y, 0x4F)   ? "red"
                             : RowAttr(k, y, 0x1F) ? "blue"
                             : RowAttr(k, y, 0x07) ? "grey"
                                                   : "?");
  });
  EXPECT_EQ(code, 0);
  const std::string run = std::string("/C ") + GetParam().batchDos;
  // Five runs come from eight packages: two for EDIT and one each for FIND, OLD and ZIP. For the
  // Plain case the first tail is "/C C:\TEMP\VOLKIT.BAT remove EDIT".
  EXPECT_EQ(rig.interpreterTails, (Strings{run + " remove EDIT", run + " install D:\\PACKAGES\\BASE\\EDIT.zip",
                                           run + " install D:\\PACKAGES\\BASE\\FIND.zip", run + " remove OLD",
                                           run + " install D:\\PACKAGES\\UTIL\\ZIP.zip"}));
  EXPECT_EQ(rig.volkitCalls,
            (Strings{"remove EDIT", "install D:\\PACKAGES\\BASE\\EDIT.zip", "install D:\\PACKAGES\\BASE\\FIND.zip",
                     "remove OLD", "install D:\\PACKAGES\\UTIL\\ZIP.zip"}));
  EXPECT_EQ(rig.batchAtRun, Strings(5, kBatchText));
  EXPECT_FALSE(fs::exists(rig.tree.path() / rig.batchRel));  // deleted at the end
  // Each run gets the start-up keyboard vector; the program's own is back afterwards.
  EXPECT_EQ(rig.childKeyboard, std::vector<pc::FarPtr>(5, bios09));
  EXPECT_EQ(after09, mine09);
  // The action line shows the archive path in lower case, while VOLKIT's own line proves that the
  // argument itself kept its case.
  EXPECT_EQ(ScreenRows(rig.screen),
            (Strings{"remove EDIT", "VOLKIT remove EDIT", "install d:\\packages\\base\\edit.zip",
                     "VOLKIT install D:\\PACKAGES\\BASE\\EDIT.zip", "install d:\\packages\\base\\find.zip",
                     "VOLKIT install D:\\PACKAGES\\BASE\\FIND.zip", "remove OLD", "VOLKIT remove OLD",
                     "install d:\\packages\\util\\zip.zip", "VOLKIT install D:\\PACKAGES\\UTIL\\ZIP.zip"}));
  // Removals are red and installations blue across the full width, and VOLKIT's output between
  // them is back to grey.
  EXPECT_EQ(colouredRows,
            (Strings{"red", "grey", "blue", "grey", "blue", "grey", "red", "grey", "blue", "grey", "grey", "grey"}));
}

// The second case gives TEMP with a backslash at its end, which must not be doubled in the batch
// file's path. The names become part of the test names, where googletest does not accept spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Temp, RunPackageManagerTest,
                         ::testing::Values(TempCase{"Plain", "C:\\TEMP", "C/TEMP/VOLKIT.BAT", "C:\\TEMP\\VOLKIT.BAT"},
                                           TempCase{"TrailingBackslash", "C:\\TMP\\", "C/TMP/VOLKIT.BAT",
                                                    "C:\\TMP\\VOLKIT.BAT"}),
                         [](const ::testing::TestParamInfo<TempCase>& info) { return std::string(info.param.name); });

TEST(RunPackageManager, NoActionClearsTheScreenAndLeavesNoBatchFile) {
  ManagerRig rig;
  rig.Installed("KERNEL");
  // A batch file left from before must be gone afterwards even though no package needs a run.
  rig.tree.put("C/TEMP/VOLKIT.BAT", "stale");
  const int code = rig.Run([&](Kavelo& k) {
    CatalogueNode* base = AddGroup(k, "BASE");
    AddPackage(k, base, "KERNEL", StateOn);
    AddPackage(k, base, "MEM", StateOff);
    AddPackage(k, base, "X", StateMixed);
    // The current colour is set to something other than 07h, so the grey rows checked below cannot
    // simply come from the attribute in force.
    k.tk.TextAttr = 0x1F;
    WriteText(k.tk, "the main window");
    RunPackageManager(k);
    EXPECT_TRUE(RowAttr(k, 0, 0x07));
    EXPECT_TRUE(RowAttr(k, 24, 0x07));
  });
  EXPECT_EQ(code, 0);
  // 25 empty rows joined by 24 newlines.
  EXPECT_EQ(rig.screen, std::string(24, '\n'));
  EXPECT_TRUE(rig.interpreterTails.empty());
  EXPECT_FALSE(fs::exists(rig.tree.path() / "C/TEMP/VOLKIT.BAT"));
}

TEST(RunPackageManager, AnInterpreterThatCannotRunAbortsAndKeepsTheBatchFile) {
  // The three cases are no COMSPEC at all, one that names a missing file and one that names a
  // directory.
  for (const char* comspec : {"", "COMSPEC=Z:\\NOSUCH.COM", "COMSPEC=C:\\DOS"}) {
    ManagerRig rig;
    // The rig's own COMSPEC entry is removed first; otherwise the empty case would still find an
    // interpreter.
    std::erase_if(rig.environment, [](const std::string& s) { return s.starts_with("COMSPEC="); });
    if (*comspec) rig.Env(comspec);
    const int code = rig.Run([&](Kavelo& k) {
      SaveRunVectors(k.svc);  // as the program's start-up does
      k.cat.MediaDir = "D:\\PACKAGES";
      CatalogueNode* base = AddGroup(k, "BASE");
      AddPackage(k, base, "FIND", StateOn);
      AddPackage(k, base, "ZIP", StateOn);
      RunPackageManager(k);
      // Reached only if the call comes back; it has to end the program itself, with exit code 100.
      ADD_FAILURE() << "RunPackageManager returned";
    });
    EXPECT_EQ(code, 100) << comspec;
    // ZIP's action line is absent, so the first failure stops the whole list.
    EXPECT_EQ(ScreenRows(rig.screen), (Strings{"install d:\\packages\\base\\find.zip", "Aborted."})) << comspec;
    // The batch file is complete, which shows it was written before the interpreter was tried.
    EXPECT_EQ(rig.tree.read("C/TEMP/VOLKIT.BAT"), kBatchText) << comspec;
    EXPECT_TRUE(rig.volkitCalls.empty());
  }
}

}  // namespace
}  // namespace kavelo::testing
