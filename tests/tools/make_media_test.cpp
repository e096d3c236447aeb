// The media builder: a folder of package archives in group folders becomes install media
// that KAVELO reads, with group indexes and package information from the archives' LSM files;
// anything wrong is an error before anything is written.
#include "tools/media/media_builder.h"

#include <gtest/gtest.h>

#include "tests/editor/ui/editor_rig.h"
#include "tests/platform/programs/zip_maker.h"
#include "tests/support/host_command.h"
#include "tools/media/lsm.h"

namespace ordane::media {
namespace {

namespace fs = std::filesystem;
using pc::test::makeZip;
using pc::test::readHostFile;
using pc::test::writeHostFile;
using pc::test::ZipEntry;

std::string LsmText(const std::string& title, const std::string& version, const std::string& description) {
  return "Begin3\r\nTitle:          " + title + "\r\nVersion:        " + version +
         "\r\nDescription:    " + description + "\r\nAuthor:         Ann Author\r\nEnd\r\n";
}

class MakeMedia : public kavelo::testing::EditorRig {
 public:
  MakeMedia() {
    Put("C/ORDANE/BIN/VOLKIT.EXE", "MZ");
    fs::create_directories(root / "C/TEMP");
    MakeSource();
  }

  void MakeSource() {
    // BASE with KERNEL (its description over two lines) and COMMAND (a lower-case file name),
    // EDITORS with TED, a text file beside it, and a folder without archives.
    Zip("base/KERNEL.zip", {{"BIN/KERNEL.SYS", "kernel"},
                            {"APPINFO/KERNEL.LSM",
                             "Begin3\nTitle: Kernel\nVersion: 2.0\nDescription: The kernel\n"
                             "  with two lines.\nEnd\n"}});
    Zip("base/command.zip",
        {{"BIN/COMMAND.COM", "shell"}, {"APPINFO/COMMAND.LSM", LsmText("Shell", "1.0", "The shell.")}});
    Zip("editors/TED.ZIP", {{"BIN/TED.EXE", "ted"},
                            {"DOC/TED/", ""},
                            {"DOC/TED/README.TXT", "read me"},
                            {"APPINFO/TED.LSM", LsmText("Tiny editor", "1.2", "A tiny editor for text files.")}});
    writeHostFile(source.path() / "editors/NOTES.TXT", "notes");
    fs::create_directories(source.path() / "empty");
  }

  fs::path Out() const { return root / "D"; }

  void Zip(const std::string& rel, const std::vector<ZipEntry>& entries) {
    fs::create_directories((source.path() / rel).parent_path());
    ASSERT_EQ(makeZip(source.path() / rel, entries), "");
  }

  // Builds into D: of the PC; the message of the error, "" when there was none.
  std::string Build(MediaOptions o = {}) {
    o.packages = source.path();
    o.out = root / "D";
    try {
      summary = buildMedia(o);
      return "";
    } catch (const MediaError& e) {
      return e.what();
    }
  }

  ordane::test::TempDir source{"make-media"};
  MediaSummary summary;
};

// The files, as KAVELO reads them: the archives copied under upper-case names, an index per
// group (its title from the table or the folder's name; every package's version and its
// description on one line, in name order), PKGINFO\NAME.TXT the LSM file and the file list.
TEST_F(MakeMedia, WritesTheMediaFormat) {
  ASSERT_EQ(Build({.titles = {{"BASE", "base system"}}, .pkginfo = std::set<std::string>{"TED"}}), "");
  EXPECT_EQ(summary.groups, 2);
  EXPECT_EQ(summary.packages, 3);
  EXPECT_EQ(summary.warnings, (std::vector<std::string>{"EDITORS\\NOTES.TXT: not a package archive, left out",
                                                        "EMPTY: no package archives, left out"}));
  EXPECT_EQ(readHostFile(root / "D/PACKAGES/BASE/KERNEL.ZIP"), readHostFile(source.path() / "base/KERNEL.zip"));
  EXPECT_TRUE(fs::is_regular_file(root / "D/PACKAGES/BASE/COMMAND.ZIP"));
  EXPECT_EQ(readHostFile(root / "D/PACKAGES/BASE/INDEX.LST"),
            "QZ-REPOV1\t1\tbase system\r\ncommand\t1.0\tThe shell.\r\nkernel\t2.0\tThe kernel with two lines.\r\n");
  EXPECT_EQ(readHostFile(root / "D/PACKAGES/EDITORS/INDEX.LST"),
            "QZ-REPOV1\t1\teditors\r\nted\t1.2\tA tiny editor for text files.\r\n");
  EXPECT_EQ(readHostFile(root / "D/PKGINFO/TED.TXT"),
            LsmText("Tiny editor", "1.2", "A tiny editor for text files.") +
                "BIN\\TED.EXE\r\nDOC\\TED\\README.TXT\r\nAPPINFO\\TED.LSM\r\n");
  EXPECT_FALSE(fs::exists(root / "D/PKGINFO/KERNEL.TXT"));
  EXPECT_FALSE(fs::exists(root / "D/PACKAGES/EMPTY"));
}

// KAVELO on the media: the groups with their titles, KERNEL described by its group index, TED
// by its package information file with its file list.
TEST_F(MakeMedia, KaveloShowsThePackagesWithTheirDescriptions) {
  ASSERT_EQ(Build({.titles = {{"BASE", "base system"}}, .pkginfo = std::set<std::string>{"TED"}}), "");
  EXPECT_EQ(Run("{Tab}{Down}"), kWaiting);
  EXPECT_EQ(last.Text(3, 3, 18), " [ ] Base System");
  EXPECT_EQ(last.Text(4, 3, 15), " [ ] Editors ");
  EXPECT_TRUE(last.Has("kernel (2.0)")) << pc::screenText(last.s);
  EXPECT_TRUE(last.Has("The kernel with two lines.")) << pc::screenText(last.s);
  Run("{Down}{Tab}");
  EXPECT_TRUE(last.Has("Tiny editor (1.2)")) << pc::screenText(last.s);
  EXPECT_TRUE(last.Has("Ann Author"));
  EXPECT_TRUE(last.Has("A tiny editor for text files."));
  EXPECT_TRUE(last.Has("bin\\ted.exe"));
  EXPECT_TRUE(last.Has("doc\\ted\\readme.txt"));
  EXPECT_TRUE(last.Has("D:\\PACKAGES\\EDITORS\\TED.ZIP"));  // the status line
}

// Every error names what is wrong and leaves D: as it was.
TEST_F(MakeMedia, ErrorsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(MakeMedia&)> spoil;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"NoKernel", [](MakeMedia& t) { fs::remove(t.source.path() / "base/KERNEL.zip"); },
       "BASE lacks KERNEL.ZIP: install media need the kernel and the command shell there"},
      {"NoBase", [](MakeMedia& t) { fs::remove_all(t.source.path() / "base"); },
       "BASE lacks KERNEL.ZIP and COMMAND.ZIP"},
      {"GroupName",
       [](MakeMedia& t) {
         t.Zip("long group/X.ZIP", {{"APPINFO/X.LSM", "Begin3\nEnd\n"}});
       },
       "group folder \"long group\": not a DOS name"},
      {"ArchiveName",
       [](MakeMedia& t) {
         t.Zip("editors/TOOLONGNAME.ZIP", {{"APPINFO/X.LSM", "x"}});
       },
       "EDITORS\\TOOLONGNAME.ZIP: not a DOS name"},
      {"NoLsm",
       [](MakeMedia& t) {
         t.Zip("editors/PICO.ZIP", {{"BIN/PICO.EXE", "pico"}});
       },
       "EDITORS\\PICO.ZIP: has no APPINFO\\PICO.LSM"},
      {"NotAZip", [](MakeMedia& t) { writeHostFile(t.source.path() / "editors/PICO.ZIP", "not a zip"); },
       "EDITORS\\PICO.ZIP: not a ZIP archive VOLKIT can read"},
      {"RefusedEntry",
       [](MakeMedia& t) {
         t.Zip("editors/PICO.ZIP", {{"../PICO.EXE", "x"}, {"APPINFO/PICO.LSM", "Begin3\nEnd\n"}});
       },
       "EDITORS\\PICO.ZIP: VOLKIT would refuse it: entry \"../PICO.EXE\""},
      {"TwoNames",
       [](MakeMedia& t) {
         t.Zip("editors/kernel.zip", {{"APPINFO/KERNEL.LSM", "Begin3\nVersion: 9\nEnd\n"}});
       },
       "KERNEL: two groups hold packages of that name with different information"},
      {"SameNameTwice",
       [](MakeMedia& t) {
         t.Zip("editors/ted.zip", {{"APPINFO/TED.LSM", "x"}});
       },
       "EDITORS\\TED.ZIP: two archives of that name"},
      {"MediaThere", [](MakeMedia& t) { fs::create_directories(t.Out() / "PACKAGES"); }, "already there"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root / "D");
    for (const fs::directory_entry& e : fs::directory_iterator(source.path())) fs::remove_all(e.path());
    MakeSource();
    c.spoil(*this);
    fs::create_directories(root / "D");
    const auto before = pc::test::hostTree(root / "D");
    const std::string message = Build();
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(pc::test::hostTree(root / "D"), before) << c.name;
  }
}

// The LSM reading that the index lines come from, by KAVELO's rules.
TEST(ReadLsm, VersionAndDescription) {
  struct Case {
    const char* text;
    const char* version;
    const char* description;
  };
  const Case cases[] = {
      {"Begin3\r\nVersion: 1.0\r\nDescription: One\r\n  two\r\n\r\nthree\r\nAuthor: A\r\nafter\r\nEnd\r\n", "1.0",
       "One two three"},
      {"begin3\nVERSION:   -\nDESCRIPTION:\tTabbed\ttext\nEND\nDescription: after the end\n", "", "Tabbed text"},
      {"Description: outside the block\nBegin3\nVersion: 2\nEnd", "2", ""},
      {"Begin3\nVersion: 1.0\tbeta\nEnd", "1.0 beta", ""},  // a TAB would split the index line
      {"Begin3\nDescription: runs\nNote: not a key of KAVELO's\nKeywords: a key\nmore\nEnd", "",
       "runs Note: not a key of KAVELO's"},
  };
  for (const Case& c : cases) {
    const LsmFacts f = readLsm(c.text);
    EXPECT_EQ(f.version, c.version) << c.text;
    EXPECT_EQ(f.description, c.description) << c.text;
  }
  EXPECT_EQ(pkginfoHead("Begin3\nTitle: X\nEnd\nlater\n"), "Begin3\r\nTitle: X\r\nEnd\r\n");
  EXPECT_EQ(pkginfoHead("Begin3\r\nTitle: X"), "Begin3\r\nTitle: X\r\nEnd\r\n");
}

// The executable: the titles table and the package list from the command line, a bad command
// line (2), an error of the media (1), and its help.
TEST_F(MakeMedia, TheExecutable) {
  const std::string exe = ordane::test::shellQuoted(ordane::test::builtExecutable("make_media").string());
  writeHostFile(source.path() / "titles.txt", "# group titles\r\nBASE\tbase system\r\n\r\neditors  -\r\n");
  fs::create_directories(root / "D");
  auto run = [&](const std::string& args) { return ordane::test::runHost(exe + " " + args); };
  const std::string src = ordane::test::shellQuoted(source.path().string());
  const std::string out = ordane::test::shellQuoted((root / "D").string());
  const ordane::test::HostRun ok =
      run("--titles " + ordane::test::shellQuoted((source.path() / "titles.txt").string()) + " --pkginfo ted,kernel " +
          src + " " + out);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("made 2 groups with 3 packages"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("make_media: titles.txt: not a group folder, left out"), std::string::npos) << ok.output;
  EXPECT_EQ(readHostFile(root / "D/PACKAGES/BASE/INDEX.LST").substr(0, 25), "QZ-REPOV1\t1\tbase system\r\n");
  EXPECT_FALSE(fs::exists(root / "D/PACKAGES/EDITORS/INDEX.LST"));
  EXPECT_TRUE(fs::exists(root / "D/PKGINFO/KERNEL.TXT"));
  EXPECT_FALSE(fs::exists(root / "D/PKGINFO/COMMAND.TXT"));
  const ordane::test::HostRun again = run(src + " " + out);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.output.find("already there"), std::string::npos) << again.output;
  EXPECT_EQ(run(src).status, 2);
  EXPECT_EQ(run("--colour " + src + " " + out).status, 2);
  const ordane::test::HostRun help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage: make_media"), std::string::npos);
}

}  // namespace
}  // namespace ordane::media
