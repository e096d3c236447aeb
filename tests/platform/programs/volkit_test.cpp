// VOLKIT.EXE: install from a ZIP archive, remove by the package's list, and everything that
// must leave the machine as it was: damaged and hostile archives, write failures, bad lists.
#include "platform/programs/volkit.h"

#include "platform/programs/volkit_paths.h"
#include "platform/shell/command.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/platform/programs/zip_maker.h"
#include "tests/support/file_size_limit.h"

namespace pc::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

struct PathCase {
  const char* entry;
  const char* path;     // "" when refused
  const char* refusal;  // part of the reason
  bool directory = false;
};

TEST(VolkitPaths, EntryNamesBecomeDosPathsOrAreRefused) {
  const PathCase cases[] = {
      {"bin/edit.exe", "BIN\\EDIT.EXE", ""},
      {"DOC\\EDIT\\README.TXT", "DOC\\EDIT\\README.TXT", ""},
      {"doc/edit/", "DOC\\EDIT", "", true},
      {"{A}~1/$X!.@#", "{A}~1\\$X!.@#", ""},
      {"/etc/passwd", "", "absolute"},
      {"\\AUTOEXEC.BAT", "", "absolute"},
      {"C:AUTOEXEC.BAT", "", "drive"},
      {"C:/AUTOEXEC.BAT", "", "drive"},
      {"../AUTOEXEC.BAT", "", "leaves"},
      {"BIN/../../AUTOEXEC.BAT", "", "leaves"},
      {"BIN\\..\\..\\X.TXT", "", "leaves"},
      {"BIN/./X.EXE", "", "not a DOS name"},
      {"BIN//X.EXE", "", "not a DOS name"},
      {"BIN/LONGNAME1.EXE", "", "not a DOS name"},
      {"BIN/X.EXEC", "", "not a DOS name"},
      {"BIN/A.B.C", "", "not a DOS name"},
      {"BIN/A B.EXE", "", "not a DOS name"},
      {"BIN/A*.EXE", "", "not a DOS name"},
      {"DOC/\xC3\xA9T\xC3\xA9.TXT", "", "not a DOS name"},
      {"BIN/NUL.EXE", "", "no device"},
      {"con/X.TXT", "", "no device"},
      {"PACKAGES/OTHER.LST", "", "PACKAGES"},
      {"packages/", "", "PACKAGES"},
  };
  for (const PathCase& c : cases) {
    volkit::PackagePath p = volkit::packagePath(c.entry);
    EXPECT_EQ(p.path, c.path) << c.entry;
    if (*c.refusal) {
      EXPECT_NE(p.error.find(c.refusal), std::string::npos) << c.entry << ": " << p.error;
    } else {
      EXPECT_EQ(p.error, "") << c.entry;
    }
    EXPECT_EQ(p.directory, c.directory) << c.entry;
  }
}

class VolkitTest : public DosFixture {
 protected:
  void SetUp() override {
    programs.add(commandInterpreterProgram());
    programs.add(volkitProgram());
    for (const char* dir : {"ORDANE/BIN", "ORDANE/DOC", "ORDANE/APPINFO", "ORDANE/PACKAGES", "TEMP"})
      fs::create_directories(c.path() / dir);
    // As the editor runs it: a batch file in TEMP that calls the placeholder under DOSDIR.
    writeHostFile(c.path() / "ORDANE/BIN/VOLKIT.EXE", "placeholder");
    writeHostFile(c.path() / "TEMP/VOLKIT.BAT",
                  "@ECHO OFF\r\nC:\\ORDANE\\BIN\\VOLKIT.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
    writeHostFile(c.path() / "ORDANE/BIN/OTHER.EXE", "another package's program");
    writeHostFile(c.path() / "AUTOEXEC.BAT", "@ECHO OFF\r\n");
    fs::create_directories(media.path() / "PACKAGES/EDIT");
  }

  void start(const std::string& dosdir = "C:\\ORDANE") {
    DosConfig config;
    config.drives['D'] = media.path();
    if (!dosdir.empty()) config.environment.push_back("DOSDIR=" + dosdir);
    boot(std::move(config));
  }

  int volkit(const std::string& args) {
    console.clear();
    return dos->run("Z:\\COMMAND.COM", "/C C:\\TEMP\\VOLKIT.BAT " + args).value();
  }

  fs::path archive(const std::string& name = "EDIT.ZIP") { return media.path() / "PACKAGES/EDIT" / name; }

  std::vector<ZipEntry> editPackage() {
    return {{"BIN/", ""},
            {"BIN/EDIT.EXE", "EDIT 0.9 program"},
            {"doc/edit/readme.txt", "Read me.\r\n"},
            {"APPINFO/EDIT.LSM", "Begin3\r\nTitle: Text editor\r\nVersion: 0.9\r\nEnd\r\n"}};
  }

  TempDir media;
};

TEST_F(VolkitTest, InstallsFilesListAndMetadataAndRemoveTakesThemAway) {
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  start();
  Tree before = hostTree(c.path());
  ASSERT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.zip"), 0) << console;
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/BIN/EDIT.EXE"), "EDIT 0.9 program");
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/DOC/EDIT/README.TXT"), "Read me.\r\n");
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/APPINFO/EDIT.LSM"), editPackage()[3].data);
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/PACKAGES/EDIT.LST"),
            "BIN\\EDIT.EXE\r\nDOC\\EDIT\\README.TXT\r\nAPPINFO\\EDIT.LSM\r\n");
  EXPECT_EQ(console,
            "Installing EDIT from D:\\PACKAGES\\EDIT\\EDIT.zip\r\n  BIN\\EDIT.EXE\r\n  DOC\\EDIT\\README.TXT\r\n"
            "  APPINFO\\EDIT.LSM\r\nEDIT installed: 3 files.\r\n");

  EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 4);
  EXPECT_NE(console.find("EDIT is already installed"), std::string::npos) << console;

  ASSERT_EQ(volkit("remove edit"), 0) << console;
  EXPECT_EQ(hostTree(c.path()), before);
  EXPECT_NE(console.find("EDIT removed: 3 files."), std::string::npos) << console;
  EXPECT_EQ(volkit("remove EDIT"), 2);
  EXPECT_EQ(console, "VOLKIT: EDIT is not installed.\r\n");
}

struct BadArchive {
  const char* what;
  std::function<void(const fs::path& zip, const fs::path& dosdir)> make;
  int exitCode;
  const char* message;
};

TEST_F(VolkitTest, MissingDamagedHostileOrConflictingArchivesChangeNothing) {
  auto store = [](std::vector<ZipEntry> entries) {
    return [entries](const fs::path& zip, const fs::path&) { ASSERT_EQ(makeZip(zip, entries), ""); };
  };
  auto damage = [this](std::function<void(std::string&)> change) {
    return [this, change](const fs::path& zip, const fs::path&) {
      ASSERT_EQ(makeZip(zip, editPackage()), "");
      std::string bytes = readHostFile(zip);
      change(bytes);
      writeHostFile(zip, bytes);
    };
  };
  const BadArchive cases[] = {
      {"missing", [](const fs::path&, const fs::path&) {}, 2,
       "cannot read D:\\PACKAGES\\EDIT\\EDIT.ZIP: file not found"},
      {"not a zip", [](const fs::path& zip, const fs::path&) { writeHostFile(zip, "MZ not an archive"); }, 3,
       "is damaged: Not a zip archive"},
      {"truncated", damage([](std::string& b) { b.resize(b.size() - 30); }), 3, "is damaged"},
      {"bad CRC", damage([](std::string& b) { b[b.find("EDIT 0.9 program") + 3] ^= 1; }), 3, "CRC error"},
      {"climbs out", store({{"BIN/EDIT.EXE", "x"}, {"../AUTOEXEC.BAT", "ECHO owned"}}), 3,
       "refused: entry \"../AUTOEXEC.BAT\" leaves the DOS directory"},
      {"absolute", store({{"BIN/EDIT.EXE", "x"}, {"/tmp/EVIL", "x"}}), 3, "is an absolute path"},
      {"other package's list", store({{"BIN/EDIT.EXE", "x"}, {"PACKAGES/OTHER.LST", "BIN\\OTHER.EXE"}}), 3, "PACKAGES"},
      {"symbolic link", store({{"BIN/EDIT.EXE", "/etc/passwd", true}}), 3, "is a symbolic link"},
      {"twice", store({{"bin/edit.exe", "a"}, {"BIN/EDIT.EXE", "b"}}), 3, "comes twice"},
      {"file as directory", store({{"BIN/EDIT.EXE", "a"}, {"BIN/EDIT.EXE/X.TXT", "b"}}), 3,
       "needs a file of the archive as its directory"},
      {"only directories", store({{"BIN/", ""}}), 3, "holds no files"},
      {"another package's file", store({{"BIN/OTHER.EXE", "mine now"}}), 4, "C:\\ORDANE\\BIN\\OTHER.EXE is in the way"},
  };
  for (const BadArchive& bad : cases) {
    SCOPED_TRACE(bad.what);
    fs::remove(archive());
    bad.make(archive(), c.path() / "ORDANE");
    if (!dos) start();
    Tree beforeC = hostTree(c.path()), beforeD = hostTree(media.path());
    EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), bad.exitCode) << console;
    EXPECT_NE(console.find(bad.message), std::string::npos) << console;
    EXPECT_EQ(hostTree(c.path()), beforeC);
    EXPECT_EQ(hostTree(media.path()), beforeD);
  }
}

TEST_F(VolkitTest, WriteFailureTakesBackFilesAndDirectoriesWritten) {
  fs::remove(c.path() / "ORDANE/DOC");
  writeHostFile(c.path() / "ORDANE/DOC", "a file where the package wants a directory");
  ASSERT_EQ(makeZip(archive(),
                    {{"HELP/EDIT/EDIT.HLP", "help"}, {"BIN/EDIT.EXE", "program"}, {"DOC/EDIT/README.TXT", "read me"}}),
            "");
  start();
  Tree before = hostTree(c.path());
  EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 5);
  EXPECT_NE(console.find("VOLKIT: cannot write C:\\ORDANE\\DOC: "), std::string::npos) << console;
  EXPECT_NE(console.find("Nothing of EDIT was kept."), std::string::npos) << console;
  EXPECT_EQ(hostTree(c.path()), before);
}

TEST_F(VolkitTest, AFullDiskIsToldAsSuchAndTakesBackTheInstall) {
  ASSERT_EQ(makeZip(archive(), {{"BIN/EDIT.EXE", "program"}, {"DOC/EDIT/MANUAL.TXT", std::string(100000, 'm')}}), "");
  start();
  Tree before = hostTree(c.path());
  {
    ordane::test::FileSizeLimit full(64 * 1024);
    EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 5);
  }
  EXPECT_NE(console.find("VOLKIT: cannot write C:\\ORDANE\\DOC\\EDIT\\MANUAL.TXT: disk full"), std::string::npos)
      << console;
  EXPECT_NE(console.find("Nothing of EDIT was kept."), std::string::npos) << console;
  EXPECT_EQ(hostTree(c.path()), before);
}

TEST_F(VolkitTest, RemoveKeepsTheListWhileAFileCannotGoAndFinishesOnASecondRun) {
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  start();
  ASSERT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 0) << console;
  fs::path locked = c.path() / "ORDANE/DOC/EDIT/README.TXT";
  ::chmod(locked.c_str(), 0444);  // DOS's read-only attribute
  EXPECT_EQ(volkit("remove EDIT"), 5);
  EXPECT_NE(console.find("VOLKIT: cannot remove C:\\ORDANE\\DOC\\EDIT\\README.TXT: access denied."), std::string::npos)
      << console;
  EXPECT_TRUE(fs::exists(c.path() / "ORDANE/PACKAGES/EDIT.LST"));
  EXPECT_FALSE(fs::exists(c.path() / "ORDANE/BIN/EDIT.EXE"));

  ::chmod(locked.c_str(), 0644);
  EXPECT_EQ(volkit("remove EDIT"), 0) << console;
  EXPECT_NE(console.find("  BIN\\EDIT.EXE (already gone)\r\n"), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(c.path() / "ORDANE/PACKAGES/EDIT.LST"));
  EXPECT_FALSE(fs::exists(c.path() / "ORDANE/DOC/EDIT"));
  EXPECT_TRUE(fs::exists(c.path() / "ORDANE/DOC"));
}

TEST_F(VolkitTest, RemoveRefusesAListThatNamesFilesOutsideTheDosDirectory) {
  writeHostFile(c.path() / "ORDANE/BIN/EDIT.EXE", "program");
  writeHostFile(c.path() / "ORDANE/PACKAGES/EDIT.LST", "BIN\\EDIT.EXE\r\n..\\AUTOEXEC.BAT\r\n");
  start();
  Tree before = hostTree(c.path());
  EXPECT_EQ(volkit("remove EDIT"), 3);
  EXPECT_EQ(console,
            "VOLKIT: C:\\ORDANE\\PACKAGES\\EDIT.LST is damaged: line 2 \"..\\AUTOEXEC.BAT\" leaves the DOS directory "
            "(\"..\"). Nothing was removed.\r\n");
  EXPECT_EQ(hostTree(c.path()), before);
}

struct UsageCase {
  const char* args;
  const char* dosdir;
  const char* message;
};

TEST_F(VolkitTest, BadCommandLinesGiveUsageOrAMessageAndExitCode1) {
  const UsageCase cases[] = {
      {"", "C:\\ORDANE", "Usage: VOLKIT install"},
      {"install", "C:\\ORDANE", "Usage: VOLKIT install"},
      {"update EDIT", "C:\\ORDANE", "Usage: VOLKIT install"},
      {"install D:\\A.ZIP D:\\B.ZIP", "C:\\ORDANE", "Usage: VOLKIT install"},
      {"remove ..\\EDIT", "C:\\ORDANE", "VOLKIT: \"..\\EDIT\" is not a package name."},
      {"install D:\\PACKAGES\\EDIT\\TOOLONGNAME.ZIP", "C:\\ORDANE", "is not a package archive (NAME.ZIP)"},
      {"remove EDIT", "", "VOLKIT: DOSDIR is not set."},
      {"install D:\\PACKAGES\\EDIT\\EDIT.ZIP", "c:\\nowhere\\", "the DOS directory C:\\NOWHERE\\ does not exist."},
  };
  for (const UsageCase& u : cases) {
    SCOPED_TRACE(u.args);
    dos.reset();
    start(u.dosdir);
    EXPECT_EQ(volkit(u.args), 1);
    EXPECT_NE(console.find(u.message), std::string::npos) << console;
  }
}

}  // namespace
}  // namespace pc::test
