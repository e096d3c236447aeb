// VOLKIT.EXE: install from a ZIP archive, remove by the package's list, and everything that
// must leave the machine as it was: damaged and hostile archives, write failures, bad lists.
#include "platform/programs/volkit.h"

#include <algorithm>

#include "platform/programs/volkit_paths.h"
#include "platform/shell/command.h"
#include "tests/platform/dos/dos_fixture.h"
#include "tests/platform/programs/zip_maker.h"
#include "tests/support/file_size_limit.h"

namespace pc::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// One row for the path test. An accepted entry has a path and an empty `refusal`; a refused one
// has an empty path and a fragment of the reason, so the full wording of the message can change
// without touching the table.
struct PathCase {
  const char* entry;
  const char* path;     // "" when refused
  const char* refusal;  // part of the reason
  bool directory = false;
};

// Calls `packagePath` directly, with no machine booted. Both slashes separate parts, letters come
// back in upper case, and a trailing slash marks a directory: "doc/edit/" becomes "DOC\EDIT" with
// `directory` set. Name parts are held to eight characters and three: LONGNAME1 has nine and EXEC
// has four, so both are refused.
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
    // Checked for refused entries too: a reason must come with an empty path, so that no caller
    // can pick up a half-converted one.
    EXPECT_EQ(p.path, c.path) << c.entry;
    if (*c.refusal) {
      EXPECT_NE(p.error.find(c.refusal), std::string::npos) << c.entry << ": " << p.error;
    } else {
      // An exact match here, since an accepted entry must carry no reason at all.
      EXPECT_EQ(p.error, "") << c.entry;
    }
    // Refused rows leave this false, even "packages/" with its trailing slash.
    EXPECT_EQ(p.directory, c.directory) << c.entry;
  }
}

// A small installed system on C: (the host directory `c`) and package media on D: (`media`). Tests
// prepare host files, call `start` to boot, then run VOLKIT through `volkit` and compare host
// trees. Host files may also change after the boot: several tests swap archives or rebuild ORDANE
// while the same DOS stays up.
class VolkitTest : public DosFixture {
 protected:
  // Besides the framework's own call, two table tests call this again after deleting ORDANE, so
  // what it does to the disk has to work when TEMP, AUTOEXEC.BAT and the media directory already
  // exist.
  void SetUp() override {
    programs.add(commandInterpreterProgram());
    programs.add(volkitProgram());
    for (const char* dir : {"ORDANE/BIN", "ORDANE/DOC", "ORDANE/APPINFO", "ORDANE/PACKAGES", "TEMP"})
      fs::create_directories(c.path() / dir);
    // As the editor runs it: a batch file in TEMP that calls the placeholder under DOSDIR.
    writeHostFile(c.path() / "ORDANE/BIN/VOLKIT.EXE", "placeholder");
    // The exit code that the tests check has to come back through this batch file and the command
    // interpreter.
    writeHostFile(c.path() / "TEMP/VOLKIT.BAT",
                  "@ECHO OFF\r\nC:\\ORDANE\\BIN\\VOLKIT.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
    // On disk but in no package list, which makes it the file that is "in the way" rather than one
    // that "belongs to" a package.
    writeHostFile(c.path() / "ORDANE/BIN/OTHER.EXE", "another package's program");
    // Lies outside the DOS directory. It is what the "..\AUTOEXEC.BAT" names aim at, and the tree
    // comparisons of all of C: would show a change to it.
    writeHostFile(c.path() / "AUTOEXEC.BAT", "@ECHO OFF\r\n");
    fs::create_directories(media.path() / "PACKAGES/EDIT");
  }

  // An empty `dosdir` leaves DOSDIR out of the environment altogether instead of setting it to
  // nothing. The environment is given at boot, so another value needs another boot.
  void start(const std::string& dosdir = "C:\\ORDANE") {
    DosConfig config;
    config.drives['D'] = media.path();
    if (!dosdir.empty()) config.environment.push_back("DOSDIR=" + dosdir);
    boot(std::move(config));
  }

  // Returns VOLKIT's exit code. The console is emptied first, so afterwards it holds this run's
  // output alone, which lets tests compare it whole.
  int volkit(const std::string& args) {
    console.clear();
    return dos->run("Z:\\COMMAND.COM", "/C C:\\TEMP\\VOLKIT.BAT " + args).value();
  }

  fs::path archive(const std::string& name = "EDIT.ZIP") { return media.path() / "PACKAGES/EDIT" / name; }

  // Four entries but three files: "BIN/" is a directory entry, which is neither listed nor
  // counted. The lower-case name shows the conversion to upper case. Order matters to the callers:
  // the expected list follows it, and one test takes the metadata by index 3.
  std::vector<ZipEntry> editPackage() {
    return {{"BIN/", ""},
            {"BIN/EDIT.EXE", "EDIT 0.9 program"},
            {"doc/edit/readme.txt", "Read me.\r\n"},
            {"APPINFO/EDIT.LSM", "Begin3\r\nTitle: Text editor\r\nVersion: 0.9\r\nEnd\r\n"}};
  }

  TempDir media;
};

// The whole life of a package: install, a refused second install, remove, and a refused second
// remove.
TEST_F(VolkitTest, InstallsFilesListAndMetadataAndRemoveTakesThemAway) {
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  start();
  // Taken after the boot, so that the comparison at the end covers what VOLKIT did and nothing
  // that booting may have done.
  Tree before = hostTree(c.path());
  ASSERT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.zip"), 0) << console;
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/BIN/EDIT.EXE"), "EDIT 0.9 program");
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/DOC/EDIT/README.TXT"), "Read me.\r\n");
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/APPINFO/EDIT.LSM"), editPackage()[3].data);
  // The list follows archive order, with DOS separators, CR LF line ends and paths relative to the
  // DOS directory. Removal works from these lines.
  EXPECT_EQ(readHostFile(c.path() / "ORDANE/PACKAGES/EDIT.LST"),
            "BIN\\EDIT.EXE\r\nDOC\\EDIT\\README.TXT\r\nAPPINFO\\EDIT.LSM\r\n");
  EXPECT_EQ(console,
            "Installing EDIT from D:\\PACKAGES\\EDIT\\EDIT.zip\r\n  BIN\\EDIT.EXE\r\n  DOC\\EDIT\\README.TXT\r\n"
            "  APPINFO\\EDIT.LSM\r\nEDIT installed: 3 files.\r\n");

  // Exit code 4 is the one for conflicts with what is already there; the table of bad archives
  // expects it for a file in the way as well.
  EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 4);
  EXPECT_NE(console.find("EDIT is already installed"), std::string::npos) << console;

  // The name is given in lower case on purpose: it must find EDIT.LST all the same.
  ASSERT_EQ(volkit("remove edit"), 0) << console;
  // The tree holds directories as well as files, so this also demands that DOC\EDIT, made by the
  // install, is gone while the directories from `SetUp` remain.
  EXPECT_EQ(hostTree(c.path()), before);
  EXPECT_NE(console.find("EDIT removed: 3 files."), std::string::npos) << console;
  EXPECT_EQ(volkit("remove EDIT"), 2);
  EXPECT_EQ(console, "VOLKIT: EDIT is not installed.\r\n");
}

TEST_F(VolkitTest, TheFirstInstallOfASystemMakesItsPackagesDirectory) {
  fs::remove_all(c.path() / "ORDANE/PACKAGES");
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  start();
  ASSERT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 0) << console;
  EXPECT_TRUE(fs::is_regular_file(c.path() / "ORDANE/PACKAGES/EDIT.LST"));
}

// `make` prepares the archive at `zip`, or leaves none there for the missing case. `message` is a
// part of the output, not the whole.
struct BadArchive {
  const char* what;
  std::function<void(const fs::path& zip, const fs::path& dosdir)> make;
  int exitCode;
  const char* message;
};

TEST_F(VolkitTest, MissingDamagedHostileOrConflictingArchivesChangeNothing) {
  // The assertion sits in the returned lambda, which gives back nothing as ASSERT_EQ requires. A
  // failure there leaves only that lambda, not the test.
  auto store = [](std::vector<ZipEntry> entries) {
    return [entries](const fs::path& zip, const fs::path&) { ASSERT_EQ(makeZip(zip, entries), ""); };
  };
  // Starts from a sound archive and then alters its bytes, so the change is the one thing wrong
  // with it. The CRC case searches the archive for the text "EDIT 0.9 program" and turns its T
  // (54h) into U (55h); that needs `makeZip` to store the data uncompressed.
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
    // Without this the archive of the previous row would remain, and a row that makes none would
    // install that one. It does no harm when there is nothing to delete.
    fs::remove(archive());
    bad.make(archive(), c.path() / "ORDANE");
    // Boots for the first row only; later rows run on the same DOS with a new archive in place.
    if (!dos) start();
    // Taken after `make`, so the prepared archive counts as part of the starting state.
    Tree beforeC = hostTree(c.path()), beforeD = hostTree(media.path());
    EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), bad.exitCode) << console;
    EXPECT_NE(console.find(bad.message), std::string::npos) << console;
    EXPECT_EQ(hostTree(c.path()), beforeC);
    EXPECT_EQ(hostTree(media.path()), beforeD);
  }
}

// The failure comes at the third file, once HELP\EDIT and BIN\EDIT.EXE precede it in the archive.
// Taking the install back must therefore delete files and also the new HELP directories, but not
// BIN, which was there before.
TEST_F(VolkitTest, WriteFailureTakesBackFilesAndDirectoriesWritten) {
  // Works because DOC is still empty: `fs::remove` does not delete a directory with contents. The
  // file then put under the same name makes it impossible to create DOC\EDIT.
  fs::remove(c.path() / "ORDANE/DOC");
  writeHostFile(c.path() / "ORDANE/DOC", "a file where the package wants a directory");
  ASSERT_EQ(makeZip(archive(),
                    {{"HELP/EDIT/EDIT.HLP", "help"}, {"BIN/EDIT.EXE", "program"}, {"DOC/EDIT/README.TXT", "read me"}}),
            "");
  start();
  Tree before = hostTree(c.path());
  EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 5);
  // The message names DOC, the part of the path that stands in the way, not the README.TXT that
  // was to be written.
  EXPECT_NE(console.find("VOLKIT: cannot write C:\\ORDANE\\DOC: "), std::string::npos) << console;
  EXPECT_NE(console.find("Nothing of EDIT was kept."), std::string::npos) << console;
  EXPECT_EQ(hostTree(c.path()), before);
}

TEST_F(VolkitTest, AFullDiskIsToldAsSuchAndTakesBackTheInstall) {
  // The archive is made before the size limit applies, since the test needs it whole, with 100000
  // bytes of manual in it.
  ASSERT_EQ(makeZip(archive(), {{"BIN/EDIT.EXE", "program"}, {"DOC/EDIT/MANUAL.TXT", std::string(100000, 'm')}}), "");
  start();
  Tree before = hostTree(c.path());
  {
    // 64 * 1024 is 65536 bytes: enough for EDIT.EXE, too little for the 100000 of MANUAL.TXT, so
    // the write fails partway through the second file. The block keeps the limit to this one run.
    ordane::test::FileSizeLimit full(64 * 1024);
    EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 5);
  }
  EXPECT_NE(console.find("VOLKIT: cannot write C:\\ORDANE\\DOC\\EDIT\\MANUAL.TXT: disk full"), std::string::npos)
      << console;
  EXPECT_NE(console.find("Nothing of EDIT was kept."), std::string::npos) << console;
  EXPECT_EQ(hostTree(c.path()), before);
}

// A removal that cannot finish has to stay repeatable: the list survives until its files are gone,
// and files that went in the first run do not count as errors in the second.
TEST_F(VolkitTest, RemoveKeepsTheListWhileAFileCannotGoAndFinishesOnASecondRun) {
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  start();
  ASSERT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 0) << console;
  fs::path locked = c.path() / "ORDANE/DOC/EDIT/README.TXT";
  ::chmod(locked.c_str(), 0444);  // DOS's read-only attribute
  EXPECT_EQ(volkit("remove EDIT"), 5);
  EXPECT_NE(console.find("VOLKIT: cannot remove C:\\ORDANE\\DOC\\EDIT\\README.TXT: access denied."), std::string::npos)
      << console;
  // The list is the record of what is left to remove; were it deleted here, README.TXT would stay
  // behind with no package to its name.
  EXPECT_TRUE(fs::exists(c.path() / "ORDANE/PACKAGES/EDIT.LST"));
  EXPECT_FALSE(fs::exists(c.path() / "ORDANE/BIN/EDIT.EXE"));

  ::chmod(locked.c_str(), 0644);
  EXPECT_EQ(volkit("remove EDIT"), 0) << console;
  EXPECT_NE(console.find("  BIN\\EDIT.EXE (already gone)\r\n"), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(c.path() / "ORDANE/PACKAGES/EDIT.LST"));
  EXPECT_FALSE(fs::exists(c.path() / "ORDANE/DOC/EDIT"));
  // DOC was there before the install, so it stays although it is empty again, unlike DOC\EDIT.
  EXPECT_TRUE(fs::exists(c.path() / "ORDANE/DOC"));
}

// The first line of the list is good and names a real file. Because EDIT.EXE must survive too, the
// whole list has to be checked before the first deletion.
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

// Every file that an installed package's list names, missing ones marked.
std::vector<std::string> missingListedFiles(const fs::path& dosdir) {
  // Entries read like "B.LST: BIN/B.EXE". The sharing test compares this result before and after
  // each step to see whether a package has lost a file.
  std::vector<std::string> missing;
  for (auto& e : fs::directory_iterator(dosdir / "PACKAGES")) {
    // Only finished lists count; a journal such as EDIT.INS describes work under way, whose files
    // may rightly be absent.
    if (e.path().extension() != ".LST") continue;
    std::istringstream lines(readHostFile(e.path()));
    for (std::string line; std::getline(lines, line);) {
      // `getline` splits at the line feed and leaves the carriage return of a DOS line on the end,
      // where it would become part of the file name. "BIN\B.EXE" plus CR ends up as "BIN/B.EXE"
      // for the host.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::replace(line.begin(), line.end(), '\\', '/');
      if (!line.empty() && !fs::is_regular_file(dosdir / line))
        missing.push_back(e.path().filename().string() + ": " + line);
    }
  }
  return missing;
}

// One VOLKIT run within a sharing case; later steps build on what earlier ones left on the disk.
struct Step {
  const char* command;
  int exitCode;
  const char* message;  // part of the output
};

// A starting state, the runs to make from it, and the files that must and must not exist when they
// are done. `hostFiles` can hold lists that no install wrote, which sets up states the steps
// themselves could not reach, such as two lists naming one file.
struct SharingCase {
  const char* what;
  std::map<std::string, std::vector<ZipEntry>> archives;  // in D:\PACKAGES\EDIT
  std::map<std::string, std::string> hostFiles;           // below C:\ORDANE, lists among them
  std::vector<Step> steps;
  std::vector<std::string> present, absent;  // below C:\ORDANE at the end
};

// A list is a claim on its files. An install is refused with exit code 4 if it would write a path
// claimed by another list, or need that path as a directory, even when the file is missing from
// the disk. A removal skips files that another list still claims and leaves them out of its count:
// A lists two files, one shared, and reports "1 file".
TEST_F(VolkitTest, NoPackageOverwritesOrDeletesAFileThatAnotherPackageLists) {
  // A carries a file under the name of B's metadata, so whichever package is installed first holds
  // APPINFO\B.LSM and blocks the other.
  const std::vector<ZipEntry> aWithBsMetadata = {{"BIN/A.EXE", "A"}, {"APPINFO/B.LSM", "A's copy of B's metadata"}};
  const std::vector<ZipEntry> b = {{"BIN/B.EXE", "B"}, {"APPINFO/B.LSM", "B's metadata"}};
  const SharingCase cases[] = {
      {"A holds B's metadata, A first: B may not take it, and A takes it away",
       {{"A.ZIP", aWithBsMetadata}, {"B.ZIP", b}},
       {},
       {{"install D:\\PACKAGES\\EDIT\\A.ZIP", 0, "A installed: 2 files."},
        {"install D:\\PACKAGES\\EDIT\\B.ZIP", 4,
         "C:\\ORDANE\\APPINFO\\B.LSM belongs to A (C:\\ORDANE\\PACKAGES\\A.LST)"},
        {"remove A", 0, "A removed: 2 files."},
        {"install D:\\PACKAGES\\EDIT\\B.ZIP", 0, "B installed: 2 files."}},
       {"BIN/B.EXE", "APPINFO/B.LSM", "PACKAGES/B.LST"},
       {"BIN/A.EXE", "PACKAGES/A.LST"}},
      {"A holds B's metadata, B first",
       {{"A.ZIP", aWithBsMetadata}, {"B.ZIP", b}},
       {},
       {{"install D:\\PACKAGES\\EDIT\\B.ZIP", 0, "B installed"},
        {"install D:\\PACKAGES\\EDIT\\A.ZIP", 4, "C:\\ORDANE\\APPINFO\\B.LSM belongs to B"},
        {"remove A", 2, "A is not installed."}},
       {"BIN/B.EXE", "APPINFO/B.LSM", "PACKAGES/B.LST"},
       {"BIN/A.EXE", "PACKAGES/A.LST"}},
      {"a file that another list names is not made even when it is gone from the disk",
       {{"C.ZIP", {{"BIN/C.EXE", "C"}, {"BIN/B.EXE", "C's B.EXE"}}}},
       {{"PACKAGES/B.LST", "BIN\\B.EXE\r\n"}},
       {{"install D:\\PACKAGES\\EDIT\\C.ZIP", 4, "C:\\ORDANE\\BIN\\B.EXE belongs to B"}},
       {"PACKAGES/B.LST"},
       {"BIN/B.EXE", "BIN/C.EXE"}},
      {"nor a directory in its place",
       {{"C.ZIP", {{"BIN/C.EXE", "C"}, {"BIN/B.EXE/C.TXT", "C's"}}}},
       {{"PACKAGES/B.LST", "BIN\\B.EXE\r\n"}},
       {{"install D:\\PACKAGES\\EDIT\\C.ZIP", 4, "C:\\ORDANE\\BIN\\B.EXE belongs to B"}},
       {"PACKAGES/B.LST"},
       {"BIN/B.EXE", "BIN/C.EXE"}},
      {"two lists name a file: removing one keeps it",
       {},
       {{"PACKAGES/A.LST", "BIN\\SHARED.EXE\r\nBIN\\A.EXE\r\n"},
        {"PACKAGES/B.LST", "BIN\\SHARED.EXE\r\nBIN\\B.EXE\r\nAPPINFO\\A.LSM\r\n"},
        {"BIN/SHARED.EXE", "shared"},
        {"BIN/A.EXE", "A"},
        {"BIN/B.EXE", "B"},
        {"APPINFO/A.LSM", "listed by B"}},
       {{"remove A", 0, "  BIN\\SHARED.EXE (kept: B lists it)\r\n  BIN\\A.EXE\r\nA removed: 1 file."}},
       {"BIN/SHARED.EXE", "BIN/B.EXE", "APPINFO/A.LSM", "PACKAGES/B.LST"},
       {"BIN/A.EXE", "PACKAGES/A.LST"}},
  };
  for (const SharingCase& t : cases) {
    SCOPED_TRACE(t.what);
    // Lists left by the previous case would still claim their files, so the DOS directory is
    // rebuilt from nothing.
    fs::remove_all(c.path() / "ORDANE");
    SetUp();
    for (const auto& [name, entries] : t.archives) ASSERT_EQ(makeZip(archive(name), entries), "");
    for (const auto& [name, data] : t.hostFiles) writeHostFile(c.path() / "ORDANE" / name, data);
    if (!dos) start();
    // Not always empty: two cases start with B.LST naming a BIN\B.EXE that does not exist. Each
    // step is measured against this starting point, so what it catches is a listed file newly
    // lost.
    const std::vector<std::string> missing = missingListedFiles(c.path() / "ORDANE");
    for (const Step& step : t.steps) {
      SCOPED_TRACE(step.command);
      EXPECT_EQ(volkit(step.command), step.exitCode) << console;
      EXPECT_NE(console.find(step.message), std::string::npos) << console;
      EXPECT_EQ(missingListedFiles(c.path() / "ORDANE"), missing) << console;
    }
    for (const std::string& f : t.present) EXPECT_TRUE(fs::exists(c.path() / "ORDANE" / f)) << f;
    for (const std::string& f : t.absent) EXPECT_FALSE(fs::exists(c.path() / "ORDANE" / f)) << f;
    // Where B ends up installed with its metadata, the content must be B's own, since A's copy has
    // the same name and existence alone would not tell them apart. Cases without both files skip
    // this.
    if (fs::exists(c.path() / "ORDANE/APPINFO/B.LSM") && fs::exists(c.path() / "ORDANE/PACKAGES/B.LST")) {
      EXPECT_EQ(readHostFile(c.path() / "ORDANE/APPINFO/B.LSM"), "B's metadata");
    }
  }
}

// A disk state as an interrupted run would leave it, the next command, and the outcome. The
// expected tree is put together from `installed` and `kept`.
struct LeftOver {
  const char* what;
  std::map<std::string, std::string> hostFiles;  // below C:\ORDANE, as a run that was stopped left them
  const char* command;
  const char* message;
  bool installed;                 // EDIT is installed whole afterwards; else nothing of it is left
  std::vector<std::string> kept;  // of hostFiles, still there as they were
};

// VOLKIT keeps a journal in PACKAGES while it works: EDIT.INS during an install, EDIT.REM during a
// removal. The next run settles either one first, then carries out its own command. An install is
// undone and a removal completed, so a package ends up whole or gone.
TEST_F(VolkitTest, TheNextRunTakesBackAStoppedInstallAndFinishesAStoppedRemoval) {
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  start();
  // The two reference trees come from real runs, so recovery is held to the same result as an
  // install or a removal that was never stopped.
  const Tree base = hostTree(c.path());
  ASSERT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 0) << console;
  const Tree installed = hostTree(c.path());
  ASSERT_EQ(volkit("remove EDIT"), 0) << console;
  const std::string list = "BIN\\EDIT.EXE\r\nDOC\\EDIT\\README.TXT\r\nAPPINFO\\EDIT.LSM\r\n";
  // A named string because the table keeps `c_str()` pointers into it; it has to outlive `cases`.
  const std::string install = "install D:\\PACKAGES\\EDIT\\EDIT.ZIP";
  // The journal already names all three files, though the second is cut short ("Rea") and the
  // third was never begun. Two files exist, hence "2 files taken back".
  const std::map<std::string, std::string> halfInstalled = {
      {"PACKAGES/EDIT.INS", list}, {"BIN/EDIT.EXE", "EDIT 0.9 program"}, {"DOC/EDIT/README.TXT", "Rea"}};
  // EDIT.EXE has already been deleted, so finishing reports it as already gone and counts just the
  // other two.
  const std::map<std::string, std::string> halfRemoved = {
      {"PACKAGES/EDIT.REM", list}, {"DOC/EDIT/README.TXT", "Read me.\r\n"}, {"APPINFO/EDIT.LSM", "metadata"}};
  const LeftOver cases[] = {
      {"an install stopped in its second file, then install", halfInstalled, install.c_str(),
       "Taking back the install of EDIT that was stopped\r\n  BIN\\EDIT.EXE\r\n  DOC\\EDIT\\README.TXT\r\n"
       "EDIT is not installed: 2 files taken back.\r\nInstalling EDIT",
       true},
      {"an install stopped in its second file, then remove", halfInstalled, "remove EDIT",
       "EDIT is not installed: 2 files taken back.\r\n", false},
      {"a removal stopped after its first file, then remove", halfRemoved, "remove EDIT",
       "Finishing the removal of EDIT that was stopped\r\n  BIN\\EDIT.EXE (already gone)\r\n  DOC\\EDIT\\README.TXT\r\n"
       "  APPINFO\\EDIT.LSM\r\nEDIT removed: 2 files.\r\n",
       false},
      {"a removal stopped after its first file, then install", halfRemoved, install.c_str(), "EDIT installed: 3 files.",
       true},
      {"a journal stopped while it was written names nothing",
       {{"PACKAGES/EDIT.$$$", "BIN\\EDIT.EXE\r\nBIN\\ED"}, {"BIN/ED", "the user's own"}},
       install.c_str(),
       "EDIT installed: 3 files.",
       true,
       {"BIN/ED"}},
      {"a journal that names another package's file",
       {{"PACKAGES/EDIT.INS", "BIN\\EDIT.EXE\r\nBIN\\OTHER.EXE\r\n"},
        {"PACKAGES/OTHER.LST", "BIN\\OTHER.EXE\r\n"},
        {"BIN/EDIT.EXE", "EDIT"}},
       "remove EDIT",
       "  BIN\\OTHER.EXE (kept: OTHER lists it)\r\nEDIT is not installed: 1 file taken back.\r\n",
       false,
       {"PACKAGES/OTHER.LST"}},
  };
  for (const LeftOver& t : cases) {
    SCOPED_TRACE(t.what);
    fs::remove_all(c.path() / "ORDANE");
    SetUp();
    for (const auto& [name, data] : t.hostFiles) writeHostFile(c.path() / "ORDANE" / name, data);
    // Zero even for "remove EDIT" after a stopped install: taking back the leftovers is the
    // requested result, whereas removing a package with no trace on the disk gives exit code 2.
    EXPECT_EQ(volkit(t.command), 0) << console;
    EXPECT_NE(console.find(t.message), std::string::npos) << console;
    Tree expected = t.installed ? installed : base;
    // Tree keys are relative to the root of C:, hence the prefix. `at` throws if a row keeps a
    // file that it did not set up.
    for (const std::string& f : t.kept) expected["ORDANE/" + f] = t.hostFiles.at(f);
    // Comparing the full tree also proves that no journal remains, neither INS nor REM nor the
    // unfinished EDIT.$$$.
    EXPECT_EQ(hostTree(c.path()), expected) << console;
  }
}

// The journal belongs to OTHER, yet it blocks work on EDIT as well. Its first line is valid and
// names an existing file, so the unchanged tree shows that a journal is not acted on in part.
TEST_F(VolkitTest, ADamagedJournalStopsEveryRunUntilItIsDeleted) {
  ASSERT_EQ(makeZip(archive(), editPackage()), "");
  writeHostFile(c.path() / "ORDANE/PACKAGES/OTHER.INS", "BIN\\OTHER.EXE\r\n..\\AUTOEXEC.BAT\r\n");
  start();
  Tree before = hostTree(c.path());
  for (const char* command : {"install D:\\PACKAGES\\EDIT\\EDIT.ZIP", "remove EDIT"}) {
    EXPECT_EQ(volkit(command), 3) << console;
    EXPECT_EQ(console,
              "VOLKIT: C:\\ORDANE\\PACKAGES\\OTHER.INS is damaged: line 2 \"..\\AUTOEXEC.BAT\" leaves the DOS "
              "directory (\"..\"); it records work that was stopped, and VOLKIT goes on only once it is deleted.\r\n");
    EXPECT_EQ(hostTree(c.path()), before);
  }
  // Deleting the journal by hand is the way out that the message gives; the same install then goes
  // through.
  fs::remove(c.path() / "ORDANE/PACKAGES/OTHER.INS");
  EXPECT_EQ(volkit("install D:\\PACKAGES\\EDIT\\EDIT.ZIP"), 0) << console;
}

// `dosdir` is the DOSDIR value to boot with; empty means that it is not set.
struct UsageCase {
  const char* args;
  const char* dosdir;
  const char* message;
};

// The last row names an archive that is not on the media. Exit code 1 instead of 2 shows that the
// DOS directory is checked before the archive is looked for.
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
    // Each row needs its own DOSDIR, so the running DOS is dropped and a new one booted, unlike
    // the other table tests, which boot once.
    dos.reset();
    start(u.dosdir);
    EXPECT_EQ(volkit(u.args), 1);
    EXPECT_NE(console.find(u.message), std::string::npos) << console;
  }
}

}  // namespace
}  // namespace pc::test
