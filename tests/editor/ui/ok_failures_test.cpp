// OK whose files cannot all be written: a line for each file that failed, the exit code of
// unfinished work (101), nothing half-written, and in Manager mode no package-manager run.
#include "tests/editor/ui/editor_rig.h"

namespace kavelo::testing {
namespace {

class OkFailures : public EditorRig {
 protected:
  OkFailures() {
    StandardSystem();
    fs::create_directories(root / "E/TEMP");
    fs::create_directories(root / "E/VARNOK/SETUP");
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int y = 1; y <= last.s.rows; ++y)
      if (!last.Row(y).empty()) rows.push_back(last.Row(y));
    return rows;
  }
};

constexpr char kOk[] = "{S-Tab}{S-Tab}{Enter}";  // from the groups, back round to OK
constexpr char kXcopyAndOk[] = "{Down}{Down}{Tab}{Down}{Down}{Down} {Tab}{Tab}{Enter}";

TEST_F(OkFailures, EachRunModeReportsTheFilesItCouldNotWrite) {
  struct Case {
    const char* name;
    const char* tail;
    const char* keys;
    const char* temp;  // %TEMP%
    const char* start;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Manager",
       "",
       kXcopyAndOk,
       "E:\\TEMP",
       "C:\\",
       {"Cannot write E:\\TEMP\\VOLKIT.BAT: access denied.", "Nothing was installed or removed."}},
      {"Installer", "/ZEL", kXcopyAndOk, "E:\\TEMP", "C:\\", {"Cannot write E:\\TEMP\\KAVELO.LST: access denied."}},
      {"Lists",
       "/LISTS",
       kOk,
       "C:\\TEMP",
       "E:\\",
       {"Cannot write PKG_BASE.LST: access denied.", "Cannot write PKG_FULL.LST: access denied.",
        "Cannot write PKG_XTRA.LST: access denied."}},
      {"Config",
       "/CONFIG",
       kOk,
       "C:\\TEMP",
       "E:\\",
       {"Cannot write \\VARNOK\\SETUP\\QZPLBASE.LST: access denied.",
        "Cannot write \\VARNOK\\SETUP\\QZPLFULL.LST: access denied."}},
  };
  readOnlyDrives = {'E'};
  for (const Case& c : cases) {
    environment[3] = std::string("TEMP=") + c.temp;
    startDirectory = c.start;
    console.clear();
    EXPECT_EQ(Run(c.keys, c.tail), 101) << c.name;
    EXPECT_EQ(Rows(), c.rows) << c.name;
    EXPECT_EQ(console, "") << c.name;  // no package manager ran
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root / "E"), fs::recursive_directory_iterator()), 3)
        << c.name;
  }
  // The same written where DOS lets them: done, exit code 0.
  readOnlyDrives.clear();
  for (const Case& c : cases) {
    environment[3] = std::string("TEMP=") + c.temp;
    startDirectory = c.start;
    EXPECT_EQ(Run(c.keys, c.tail), 0) << c.name;
  }
  EXPECT_TRUE(Exists("E/TEMP/KAVELO.LST"));
  EXPECT_TRUE(Exists("E/PKG_XTRA.LST"));
  EXPECT_TRUE(Exists("E/VARNOK/SETUP/QZPLFULL.LST"));
}

// A disk that fills up while the lists are written: the older lists stay as they were, and no
// temporary file is left.
TEST_F(OkFailures, AFullDiskLeavesTheOlderListsWhole) {
  const std::string old = "; Ordane Installer Package List File\r\n\r\n; BASE Packages\r\n\r\nbase\\command\r\n";
  for (const char* name : {"PKG_BASE.LST", "PKG_FULL.LST", "PKG_XTRA.LST"}) Put(std::string("C/WORK/") + name, old);
  startDirectory = "C:\\WORK";
  dosFault = FullDisk();
  EXPECT_EQ(Run("{Down}{Down} " + std::string(kOk), "/LISTS"), 101);  // UTIL into the BASE list
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Cannot write PKG_BASE.LST: the disk is full.",
                                              "Cannot write PKG_FULL.LST: the disk is full.",
                                              "Cannot write PKG_XTRA.LST: the disk is full."}));
  for (const char* name : {"PKG_BASE.LST", "PKG_FULL.LST", "PKG_XTRA.LST"})
    EXPECT_EQ(Read(std::string("C/WORK/") + name), old) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "C/WORK"), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace kavelo::testing
