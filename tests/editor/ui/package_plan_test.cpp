// What OK runs in Manager mode against what the pending view showed before it: the same
// removes and installs, one for one, also for a package that two groups hold and for the
// start-up update selection; and no run whose command line DOS would cut.
#include <algorithm>
#include <cctype>

#include "platform/dos/process.h"
#include "platform/shell/batch.h"
#include "platform/shell/command_line.h"
#include "tests/editor/ui/editor_rig.h"
#include "tests/support/test_program.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// A VOLKIT.EXE that records its arguments and does to the installed packages' file lists what
// the package manager does: remove deletes %DOSDIR%\PACKAGES\NAME.LST, install makes it.
class PlanRig : public EditorRig {
 protected:
  PlanRig() {
    extraPrograms = pc::ProgramRegistry();
    extraPrograms.add(pc::commandInterpreterProgram());
    extraPrograms.add(ordane::test::testProgram("VOLKIT.EXE", [this](pc::Machine& m, pc::Regs& entry, pc::Program&) {
      const Strings w = pc::shell::words(pc::psp::readCommandTail(m.mem(), pc::FarPtr(entry.ds, 0x80)));
      if (w.size() != 2) return 1;
      calls.push_back(w[0] + " " + w[1]);
      std::string name = w[1].substr(w[1].find_last_of('\\') + 1);
      name = name.substr(0, name.find('.'));
      const fs::path list = root / "C/ORDANE/PACKAGES" / (name + ".LST");
      if (w[0] == "remove") fs::remove(list);
      if (w[0] == "install") Put("C/ORDANE/PACKAGES/" + name + ".LST", "BIN\\" + name + ".EXE\r\n");
      return 0;
    }));
  }

  // The action lines of the pending view on the last screen (those that begin with a blank,
  // from the third line on), without that blank.
  Strings ViewLines() const {
    Strings lines;
    for (int row = 5; row <= 23 && last.Char(3, row) == ' '; ++row) {
      std::string t = last.Text(row, 4, 78);
      t = t.substr(0, t.find_last_not_of(' ') + 1);
      if (t.empty()) break;
      lines.push_back(t);
    }
    return lines;
  }

  Strings calls;
};

// EDIT and MORE (installed; EDIT older than the media's) and TED (not installed) are in
// EDITORS as well as in UTIL.
class TwoGroups : public PlanRig {
 protected:
  TwoGroups() {
    StandardSystem();
    for (const char* name : {"EDIT", "MORE", "TED"}) Put(std::string("D/PACKAGES/EDITORS/") + name + ".ZIP");
    Put("D/PACKAGES/UTIL/TED.ZIP");
  }
};

// The view's line for a run: "remove NAME", or "install" and the archive in lower case.
std::string ViewLineOf(const std::string& run) { return run.starts_with("install ") ? Lower(run) : run; }

TEST_F(TwoGroups, OkRunsWhatThePendingViewShowed) {
  // The groups: Installed!, Base System, EDITORS (EDIT, MORE, TED), UTIL (EDIT, FIND, MORE, TED,
  // XCOPY).
  struct Case {
    const char* name;
    const char* tail;
    std::string keys;  // the focus ends in the package panel
    Strings runs;
  };
  const std::string editors = "{Down}{Down}{Tab}", util = "{Down}{Down}{Down}{Tab}";
  const Case cases[] = {
      {"OneCopyOfAnInstalledPackageUnmarked", "", editors + "{Down} ", {"remove MORE"}},
      {"TheOtherCopyUnmarked", "", util + "{Down}{Down} ", {"remove MORE"}},
      {"BothCopiesUnmarked", "", editors + "{Down} {S-Tab}{Down}{Tab}{Down}{Down} ", {"remove MORE"}},
      {"OneCopyOfANewPackageMarked", "", editors + "{Down}{Down} ", {"install D:\\PACKAGES\\EDITORS\\TED.zip"}},
      {"TheOtherCopyMarked", "", util + "{Down}{Down}{Down} ", {"install D:\\PACKAGES\\UTIL\\TED.zip"}},
      {"BothCopiesMarked",
       "",
       editors + "{Down}{Down} {S-Tab}{Down}{Tab}{Down}{Down}{Down} ",
       {"install D:\\PACKAGES\\EDITORS\\TED.zip"}},
      // The start-up update selection marks both copies U: one update, shown and run.
      {"StartUpUpdates", "/UPDATE", editors, {"remove EDIT", "install D:\\PACKAGES\\EDITORS\\EDIT.zip"}},
  };
  for (const Case& c : cases) {
    // Installed as at the start: the last case's runs changed the lists.
    for (const char* name : {"EDIT", "MORE"}) Put(std::string("C/ORDANE/PACKAGES/") + name + ".LST", "x\r\n");
    fs::remove(root / "C/ORDANE/PACKAGES/TED.LST");
    Run(c.keys + "v", c.tail);
    const std::string summary = c.runs.size() == 1 ? "1 change." : std::to_string(c.runs.size()) + " changes.";
    Strings expected;
    for (const std::string& r : c.runs) expected.push_back(ViewLineOf(r));
    EXPECT_EQ(ViewLines(), expected) << c.name;
    EXPECT_TRUE(last.Has(summary)) << c.name;

    calls.clear();
    EXPECT_EQ(Run(c.keys + "{Tab}{Tab}{Enter}", c.tail), 0) << c.name;
    EXPECT_EQ(calls, c.runs) << c.name;
  }
}

// A directory of `length` characters below `root` ('C:\'), of names of up to eight letters.
std::string DeepDir(const std::string& root, size_t length) {
  std::string dir = root;
  for (char letter = 'A'; dir.size() < root.size() + length; ++letter) {
    if (dir.size() > root.size()) dir += '\\';
    dir += std::string(std::min<size_t>(8, root.size() + length - dir.size()), letter);
  }
  return dir;
}

// The standard system with its media moved to D:\MEDIAROO\DEEPER\PACKAGES.
class DeepMedia : public PlanRig {
 protected:
  DeepMedia() {
    StandardSystem();
    fs::create_directories(root / "D/MEDIAROO/DEEPER");
    fs::rename(root / "D/PACKAGES", root / "D/MEDIAROO/DEEPER/PACKAGES");
    fs::rename(root / "D/PKGINFO", root / "D/MEDIAROO/DEEPER/PKGINFO");
    environment.back() = "FMEDIA=D:\\MEDIAROO\\DEEPER\\PACKAGES";
  }
};

// The install command line is "/C " + %TEMP%\VOLKIT.BAT + " install " + the archive: 64
// characters beside %TEMP% for EDIT and 65 for XCOPY. DOS's command tail takes 126: a package
// whose line would be longer runs nothing at all (not EDIT's remove either), with a message,
// and OK ends with 101; the pending view says so beforehand.
TEST_F(DeepMedia, CommandLinesLongerThanDosTakesRunNothing) {
  struct Case {
    size_t temp;  // the length of %TEMP%
    Strings runs;
    Strings refused;
  };
  const std::string media = "D:\\MEDIAROO\\DEEPER\\PACKAGES\\UTIL\\";
  const Case cases[] = {
      {61, {"remove EDIT", "install " + media + "EDIT.zip", "install " + media + "XCOPY.zip"}, {}},
      {62, {"remove EDIT", "install " + media + "EDIT.zip"}, {"XCOPY"}},
      {63, {}, {"EDIT", "XCOPY"}},
  };
  const std::string keys = "{Down}{Down}{Tab} {Down}{Down}{Down} ";  // EDIT for update, XCOPY added
  for (const Case& c : cases) {
    const std::string temp = DeepDir("C:\\", c.temp - 3);
    ASSERT_EQ(temp.size(), c.temp);
    std::string host = temp.substr(3);
    std::replace(host.begin(), host.end(), '\\', '/');
    fs::create_directories(root / "C" / host);
    environment[3] = "TEMP=" + temp;

    Run(keys + "v");
    Strings expected;
    for (const std::string& r : c.runs) expected.push_back(ViewLineOf(r));
    auto refusal = [&](const std::string& name) {
      return name + ": not run, its command line is " + std::to_string(c.temp + (name == "EDIT" ? 64 : 65)) +
             " characters long; DOS takes 126.";
    };
    for (const std::string& name : c.refused)  // in catalogue order: EDIT's line before XCOPY's
      expected.insert(name == "EDIT" ? expected.begin() : expected.end(), refusal(name));
    EXPECT_EQ(ViewLines(), expected) << c.temp;

    calls.clear();
    EXPECT_EQ(Run(keys + "{Tab}{Tab}{Enter}"), c.refused.empty() ? 0 : 101) << c.temp;
    EXPECT_EQ(calls, c.runs) << c.temp;
    for (const std::string& name : c.refused) EXPECT_TRUE(last.Has(refusal(name))) << c.temp << " " << name;
    // As it was for the next case.
    Put("C/ORDANE/PACKAGES/EDIT.LST", "BIN\\EDIT.EXE\r\n");
    fs::remove(root / "C/ORDANE/PACKAGES/XCOPY.LST");
  }
}

}  // namespace
}  // namespace kavelo::testing
