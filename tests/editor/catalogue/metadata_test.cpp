/*
 * Checks how a package's metadata file becomes the text and versions kept in its catalogue node.
 * Read puts the content in a DosRig, makes EDIT the current package through CurrentEdit, runs
 * ReadMetadata and copies the results out for comparison. ReadMetadata is given only a path, so
 * the current package has to be set before the call. The size line, field parsing, author clean-up
 * and version comparison are also tested directly, mostly with tables of edge cases, and
 * AppendFileList covers the file names that follow the block.
 */
#include <gtest/gtest.h>

#include "editor/catalogue/metadata.h"
#include "tests/editor/catalogue/bare_kavelo.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// Makes group BASE with package EDIT current (installed version `installed` when given).
CatalogueNode* CurrentEdit(Kavelo& k, const char* installed = nullptr) {
  CatalogueNode* g = NewNode(k, "BASE", 0);
  CatalogueNode* p = NewNode(k, "EDIT", 0);
  g->Children = p;
  k.cat.GroupList = k.cat.GroupListTail = g;
  k.cat.CurrentGroup = g;
  k.cat.CurrentPackage = p;
  if (installed) p->InstalledVersion = NewStrRef(k.svc, installed);
  return p;
}

struct Described {
  Strings lines;
  std::string summary, installed, media;
};

// Reads one metadata file (written as C:\EDIT.TXT or C:\EDIT.LSM) for package EDIT.
Described Read(const std::string& content, const char* name = "EDIT.TXT", RunMode mode = RunMode::Manager,
               const char* installed = nullptr, std::vector<std::string> env = {}) {
  DosRig rig;
  // The environment and the file must be in place before Run, because the lambda executes inside
  // it.
  for (auto& e : env) rig.Env(e);
  rig.tree.put(std::string("C/") + name, content);
  Described d;
  rig.Run([&](Kavelo& k) {
    k.opt.RunMode = mode;
    CatalogueNode* p = CurrentEdit(k, installed);
    ReadMetadata(k, ShortStr("C:\\") + name);
    // Copied into d here because k and its nodes are only in reach inside the lambda.
    d.lines = Lines(p);
    d.summary = StrRefText(p->Text).str();
    d.installed = StrRefText(p->InstalledVersion).str();
    d.media = StrRefText(p->MediaVersion).str();
  });
  return d;
}

// The path after End belongs to the part that AppendFileList shows; ReadMetadata adds nothing for
// it.
const char* kEditor =
    "Begin3\r\n"
    "Title:          Editor\r\n"
    "Version:        1.1\r\n"
    "Description:    A small editor\r\n"
    "                with windows\r\n"
    "                and a mouse.\r\n"
    "Author:         \"Ana -AT- host\"\r\n"
    "Copying-policy: GPL\r\n"
    "Total-size:     9000\r\n"
    "Total-files:    1\r\n"
    "End\r\n"
    "BIN\\EDIT.EXE\r\n";

TEST(ReadMetadata, BuildsHeadDescriptionAndSizeLine) {
  Described d = Read(kEditor);
  // Title and Version share the first line, and each indented description line is joined on with
  // one blank. Empty strings separate the parts; the last one is the open line left behind by the
  // closed size line.
  EXPECT_EQ(d.lines, (Strings{"Editor (1.1)", "Ana@host", "GPL", "", "A small editor with windows and a mouse.", "",
                              "1 file (9,000 bytes)", ""}));
  // Only the text on the Description line itself goes into the summary, not the indented lines
  // below it.
  EXPECT_EQ(d.summary, "A small editor");
  EXPECT_EQ(d.media, "1.1");
  EXPECT_EQ(d.installed, "");
}

TEST(ReadMetadata, InstalledFileSetsTheInstalledVersion) {
  // The content is the same as in the test above, so the .LSM name alone sends Version to the
  // installed version instead of the media version.
  Described d = Read(kEditor, "EDIT.LSM");
  EXPECT_EQ(d.installed, "1.1");
  EXPECT_EQ(d.media, "");
}

TEST(ReadMetadata, MissingFileChangesNothing) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = CurrentEdit(k);
    AppendText(k, p, "kept", true);
    ReadMetadata(k, "C:\\NONE.TXT");
    // The empty string is the line opened when AppendText closed "kept", not something
    // ReadMetadata added.
    EXPECT_EQ(Lines(p), (Strings{"kept", ""}));
  });
}

struct TitleCase {
  const char* name;
  std::string content;
  // Null leaves the package without an installed version.
  const char* installed;
  RunMode mode;
  std::string titleLine;
};

class TitleLineTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleLineTest, FirstLine) {
  const TitleCase& c = GetParam();
  Described d = Read(c.content, "EDIT.TXT", c.mode, c.installed);
  // Must stop the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(d.lines.empty());
  EXPECT_EQ(d.lines.front(), c.titleLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleLineTest,
    ::testing::Values(TitleCase{"defaults", "Begin3\r\nAuthor: x\r\nEnd\r\n", nullptr, RunMode::Manager,
                                "unknown (unknown)"},
                      TitleCase{"dash_version_is_empty", "Begin3\r\nTitle: Editor\r\nVersion: -\r\nEnd\r\n", nullptr,
                                RunMode::Manager, "Editor ()"},
                      TitleCase{"differing_versions", "Begin3\r\nTitle: Editor\r\nVersion: 1.1\r\nEnd\r\n", "1.0",
                                RunMode::Manager, "Editor (1.1, 1.0 installed)"},
                      TitleCase{"versions_equal_ignoring_case", "Begin3\r\nTitle: Editor\r\nVersion: 1.0A\r\nEnd\r\n",
                                "1.0a", RunMode::Manager, "Editor (1.0A)"},
                      TitleCase{"installer_never_shows_both", "Begin3\r\nTitle: Editor\r\nVersion: 1.1\r\nEnd\r\n",
                                "1.0", RunMode::Installer, "Editor (1.1)"},
                      TitleCase{"keys_in_any_case_and_indented", "begin3\r\n  tItLe: Editor\r\n VERSION:2\r\nend\r\n",
                                nullptr, RunMode::Manager, "Editor (2)"},
                      TitleCase{"nothing_after_end_counts", "Begin3\r\nEnd\r\nTitle: Late\r\n", nullptr,
                                RunMode::Manager, "unknown (unknown)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadMetadata, NonIndentedLineStartsANewLineAndEndIsNotShown) {
  // Indentation decides: "  goes on" is joined to the line before it with a single blank, while
  // "Second line" at the margin starts a new one.
  Described d = Read(
      "Begin3\r\nTitle: T\r\nVersion: 1\r\nDescription: first part\r\n  goes on\r\nSecond line\r\n"
      "  continued\r\n\r\nEnd\r\n");
  EXPECT_EQ(d.lines, (Strings{"T (1)", "", "first part goes on", "Second line continued", ""}));
}

TEST(ReadMetadata, DescriptionOutsideTheBlockIsIgnored) {
  // Title counts even before Begin3, unlike Description; after End it no longer does, as the title
  // cases show.
  Described d = Read("Title: T\r\nDescription: not in a block\r\nBegin3\r\nVersion: 2\r\nEnd\r\n");
  EXPECT_EQ(d.lines, (Strings{"T (2)", "", ""}));
  EXPECT_EQ(d.summary, "T");  // the title stands in for the missing description
}

TEST(ReadMetadata, LongDescriptionIsWrappedAndSummaryCut) {
  std::string text;
  // Gives 270 bytes: ten words of 6 and thirty of 7, blanks included. After the 13 bytes of
  // "Description: " the first 246-byte piece holds 233 of them and ends inside word34, so the next
  // piece must join on with no break or blank.
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  Described d = Read("Begin3\r\nTitle: T\r\nDescription: " + text + "\r\nEnd\r\n");
  ASSERT_GE(d.lines.size(), 5u);
  for (const std::string& l : d.lines) EXPECT_LE(l.size(), 74u);
  EXPECT_EQ(d.summary, text.substr(0, 43));
  std::string joined;
  // Starts after the title and the blank line below it. Wrapping keeps the blank at the end of the
  // broken line, so plain joining restores the text.
  for (size_t i = 2; i < d.lines.size(); ++i) joined += d.lines[i];
  EXPECT_EQ(joined, text);  // nothing lost: the line longer than 246 bytes goes on in pieces
}

struct SizeCase {
  const char* name;
  // Figures are passed as text, as a file would hold them; an empty one stands for a field that is
  // not there.
  const char *totalSize, *totalFiles, *sourceSize, *sourceFiles;
  bool locked;
  RunMode mode;
  const char* osrc;
  std::string line;
};

class SizeLineTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeLineTest, Text) {
  const SizeCase& c = GetParam();
  DosRig rig;
  // An empty osrc leaves the variable unset. With "n", Installer mode drops the source part but
  // still subtracts its size.
  if (*c.osrc) rig.Env(std::string("OSRC=") + c.osrc);
  rig.Run([&](Kavelo& k) {
    k.opt.RunMode = c.mode;
    EXPECT_EQ(SizeLine(k, c.totalSize, c.totalFiles, c.sourceSize, c.sourceFiles, c.locked).str(), c.line);
  });
}

// Source figures are subtracted before the unit is chosen: 1048576 - 24576 = 1024000 bytes, or
// 1,000 KBytes, and 12 - 2 = 10 files. Fractions of a unit are cut, so 12345 bytes give 12 KBytes.
// In the count that wraps, -5 - 2147483647 = -2147483652, and adding 2^32 gives 2147483644. A
// source size without a file count is subtracted but not listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SizeLineTest,
    ::testing::Values(
        SizeCase{"files_and_sources", "1048576", "12", "24576", "2", false, RunMode::Manager, "",
                 "10 files (1,000 KBytes); 2 source files (24 KBytes)"},
        SizeCase{"one_file", "9000", "1", "", "", false, RunMode::Manager, "", "1 file (9,000 bytes)"},
        SizeCase{"megabytes", "20000000", "", "", "", false, RunMode::Manager, "", "19 MBytes"},
        SizeCase{"kilobytes_without_files", "12345", "", "", "", false, RunMode::Manager, "", "12 KBytes"},
        SizeCase{"size_is_trimmed_count_is_not", "9000 ", "12 ", "", "", false, RunMode::Manager, "",
                 "0 files (9,000 bytes)"},
        SizeCase{"invalid_size_is_zero", "lots", "", "", "", false, RunMode::Manager, "", "0 bytes"},
        SizeCase{"locked", "9000", "", "", "", true, RunMode::Manager, "", "9,000 bytes, LOCKED"},
        SizeCase{"no_size_no_line", "", "3", "", "", true, RunMode::Manager, "", ""},
        SizeCase{"installer_without_sources", "9000", "", "100", "1", false, RunMode::Installer, "n", "8,900 bytes"},
        SizeCase{"manager_ignores_osrc", "9000", "", "100", "1", false, RunMode::Manager, "n",
                 "8,900 bytes; 1 source file (100 bytes)"},
        // The differences wrap around as the 16-bit program's 32-bit integers do.
        SizeCase{"file_count_wraps", "100", "-5", "", "2147483647", false, RunMode::Manager, "",
                 "2,147,483,644 files (100 bytes); 2,147,483,647 source files (0 bytes)"},
        SizeCase{"size_wraps", "-2147483648", "", "1", "", false, RunMode::Manager, "", "2,047 MBytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts and sizes below zero (more source files than files) keep their sign before the
// grouped digits.
TEST(SizeLine, NegativeFiguresAreGroupedToo) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    EXPECT_EQ(SizeLine(k, "100", "3", "", "5", false).str(), "-2 files (100 bytes); 5 source files (0 bytes)");
    // A negative size stays in bytes, although a positive 12345 is already shown in KBytes.
    EXPECT_EQ(SizeLine(k, "-1234567", "", "", "", false).str(), "-1,234,567 bytes");
    EXPECT_EQ(SizeLine(k, "999", "1000", "", "2001", false).str(),
              "-1,001 files (999 bytes); 2,001 source files (0 bytes)");
  });
}

TEST(ReadMetadata, LockedPackageWithoutSizeShowsNoMarker) {
  DosRig rig;
  rig.tree.put("C/EDIT.TXT", "Begin3\r\nTitle: T\r\nEnd\r\n");
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = CurrentEdit(k);
    // Has to be set before the read, which builds the lines. The marker is part of the size line,
    // and without Total-size there is none.
    p->Locked = true;
    ReadMetadata(k, "C:\\EDIT.TXT");
    for (const std::string& l : Lines(p)) EXPECT_EQ(l.find("LOCKED"), std::string::npos);
  });
}

// Runs of blanks and tabs of every length around the key and before the value, and what is
// not a key line.
TEST(GetField, BlanksAroundTheKeyAndTheValue) {
  for (const char* blank : {" ", "\t", " \t"}) {
    for (int n = 0; n <= 20; ++n) {
      std::string run;
      while (run.size() < size_t(n)) run += blank;
      // The two-character pattern overshoots an odd length: for n = 3 the loop builds four
      // characters and this cuts the last.
      run.resize(size_t(n));
      ShortStr value;
      ASSERT_TRUE(GetField(ShortStr(run + "tItLe:" + run + "x y " + run), "TITLE", value)) << n;
      EXPECT_EQ(value.str(), "x y " + run) << n;  // trailing blanks stay
      // Byte 0xA0 belongs to the value and must not be skipped like a space or tab.
      ASSERT_TRUE(GetField(ShortStr(run + "Title:" + run + "\xA0z"), "Title", value)) << n;
      EXPECT_EQ(value.str(), "\xA0z") << n;
      // value still holds the text of the previous call, so the empty result shows that a match
      // overwrites it.
      ASSERT_TRUE(GetField(ShortStr("Title:" + run), "Title", value)) << n;
      EXPECT_EQ(value.str(), "") << n;
    }
  }
  struct Case {
    const char *line, *key;
    bool matches;
    const char* value;
  };
  // A value of exactly "-" means empty, but "- " is kept. The colon must follow the key directly,
  // and only the first colon splits the line.
  for (const Case& c : {Case{"Version: -", "Version", true, ""}, Case{"Version: - ", "Version", true, "- "},
                        Case{"Versions: 1", "Version", false, ""}, Case{"Version : 1", "Version", false, ""},
                        Case{"Title: a: b", "Title", true, "a: b"}, Case{"Title", "Title", false, ""}}) {
    ShortStr value;
    EXPECT_EQ(GetField(c.line, c.key, value), c.matches) << c.line;
    EXPECT_EQ(value.str(), c.value) << c.line;  // left as it was when there is no match
  }
}

TEST(CleanAuthor, Forms) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Blanks around an at-marker go with it, and a second marker in the same text stays as it is.
  // Quotes, apostrophes and backticks are dropped, and a run of blanks shrinks to one.
  for (const Case& c : {Case{"\"name -AT- host\"", "name@host"}, Case{"a _at_ b", "a@b"}, Case{"a-at-b", "a@b"},
                        Case{"a_AT_b and c_at_d", "a@b and c_at_d"}, Case{"x (#) y", "x@y"}, Case{"x(#)y", "x@y"},
                        Case{"O'Neil `Jr`    Smith", "ONeil Jr Smith"}, Case{"plain", "plain"}}) {
    ShortStr s = c.in;
    CleanAuthor(s);
    EXPECT_EQ(s.str(), c.out) << c.in;
  }
}

TEST(Versions, DifferAndNewerCompareUpperCaseTextOrder) {
  BareKavelo b;
  CatalogueNode* p = NewNode(b.k, "P", 0);
  b.k.cat.GroupList = p;
  EXPECT_FALSE(VersionsDiffer(p));
  p->InstalledVersion = NewStrRef(b.k.svc, "1.10");
  // One version alone is no difference; both must be set.
  EXPECT_FALSE(VersionsDiffer(p));
  p->MediaVersion = NewStrRef(b.k.svc, "1.9");
  EXPECT_TRUE(VersionsDiffer(p));
  EXPECT_TRUE(MediaVersionNewer(p));  // '1.10' sorts before '1.9'
}

TEST(AppendFileList, RuleThenFileNamesAfterTheBlockInLowerCase) {
  DosRig rig;
  rig.tree.put("C/EDIT.TXT", "Begin3\r\nTitle: T\r\nEnd\r\nBIN\\EDIT.EXE\r\n\r\nDOC\\EDIT.TXT\r\n");
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = CurrentEdit(k);
    AppendFileList(k, "C:\\EDIT.TXT");
    // The rule is one blank and 72 line characters, 73 in all. The title block is not repeated,
    // and the empty line between the two names is skipped.
    EXPECT_EQ(Lines(p), (Strings{" " + std::string(72, '\xC4'), "bin\\edit.exe", "doc\\edit.txt", ""}));
  });
}

}  // namespace
}  // namespace kavelo::testing
