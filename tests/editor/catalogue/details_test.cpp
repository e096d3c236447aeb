/*
 * Checks how a package's title line, description and file list are put together from the installed
 * record, the media's metadata and the group index. DetailsRig lays out both copies of EDIT with
 * different versions, descriptions and file lists, so each expected line tells which source it
 * came from. Current then builds a one-package catalogue by hand in place of a scan, and it must
 * run before the loaders, which work on the current group and package.
 */
#include <gtest/gtest.h>

#include "editor/catalogue/group_index.h"
#include "editor/catalogue/metadata.h"
#include "tests/editor/catalogue/bare_kavelo.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// The line between description and file list: a space and 72 horizontal bars (0xC4 in code page
// 437).
std::string Rule() { return " " + std::string(72, '\xC4'); }

// An installed EDIT 1.0 on C: and EDIT 1.1 on the media (D:\PACKAGES\UTIL, D:\PKGINFO).
struct DetailsRig : DosRig {
  // The installed list names one file and the media's text names two after its End line, so the
  // length of a file list shows its source.
  DetailsRig() {
    Env("DOSDIR=C:\\ORDANE");
    tree.put("C/ORDANE/APPINFO/EDIT.LSM",
             "Begin3\r\nTitle: Editor\r\nVersion: 1.0\r\nDescription: installed\r\nEnd\r\n");
    tree.put("C/ORDANE/PACKAGES/EDIT.LST", "BIN\\EDIT.EXE\r\n");
    tree.put("D/PACKAGES/UTIL/EDIT.ZIP");
    tree.put("D/PKGINFO/EDIT.TXT",
             "Begin3\r\nTitle: Editor\r\nVersion: 1.1\r\nDescription: from the "
             "media\r\nEnd\r\nBIN\\EDIT.EXE\r\nDOC\\EDIT.TXT\r\n");
  }
  // Group `group` ("" for the installed group) with package `name` made current.
  static CatalogueNode* Current(Kavelo& k, const char* group, const char* name) {
    // MediaDir ends in a backslash and PackageInfoDir does not, the same forms that ScanMedia
    // leaves.
    k.cat.MediaDir = "D:\\PACKAGES\\";
    k.cat.PackageInfoDir = "D:\\PKGINFO";
    CatalogueNode* g = NewNode(k, group, 0);
    CatalogueNode* p = NewNode(k, name, 0);
    g->Children = p;
    k.cat.GroupList = k.cat.GroupListTail = g;
    k.cat.CurrentGroup = g;
    k.cat.CurrentPackage = p;
    return p;
  }
};

TEST(LoadPackageDetails, MediaPackageTakesBothVersionsAndTheMediaDescription) {
  DetailsRig rig;
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = DetailsRig::Current(k, "UTIL", "EDIT");
    // The installed record supplies the summary, which the media's metadata does not replace. The
    // description lines below are the media's all the same, so summary and description can come
    // from different sources.
    LoadPackageDetails(k, false);
    EXPECT_EQ(StrRefText(p->InstalledVersion).str(), "1.0");
    EXPECT_EQ(StrRefText(p->MediaVersion).str(), "1.1");
    EXPECT_EQ(StrRefText(p->Text).str(), "installed");  // the first summary stays
    EXPECT_EQ(Lines(p), (Strings{"Editor (1.1, 1.0 installed)", "", "from the media", ""}));
  });
}

// "Version: -" sets an empty version: it is a version, one that differs from any other.
TEST(LoadPackageDetails, AnEmptyVersionIsAVersion) {
  struct Case {
    const char *installed, *media, *title;
    bool newer;
  };
  // With "-" and "1.1" the title is "Editor (1.1,  installed)", the two spaces enclosing the empty
  // version. Two empty versions are equal and give a single "()". Any real version counts as newer
  // than an empty one, never the reverse.
  for (const Case& c : {Case{"-", "1.1", "Editor (1.1,  installed)", true},
                        Case{"1.0", "-", "Editor (, 1.0 installed)", false}, Case{"-", "-", "Editor ()", false}}) {
    DetailsRig rig;
    // Replaces the constructor's file of the same name, as does the next put for the media.
    rig.tree.put("C/ORDANE/APPINFO/EDIT.LSM",
                 std::string("Begin3\r\nTitle: Editor\r\nVersion: ") + c.installed + "\r\nEnd\r\n");
    rig.tree.put("D/PKGINFO/EDIT.TXT", std::string("Begin3\r\nTitle: Editor\r\nVersion: ") + c.media + "\r\nEnd\r\n");
    rig.Run([&](Kavelo& k) {
      CatalogueNode* p = DetailsRig::Current(k, "UTIL", "EDIT");
      LoadPackageDetails(k, false);
      // A version set to an empty text is not null, and this is what separates "Version: -" from
      // no version.
      EXPECT_FALSE(p->InstalledVersion.null()) << c.title;
      EXPECT_FALSE(p->MediaVersion.null()) << c.title;
      ASSERT_FALSE(Lines(p).empty());
      EXPECT_EQ(Lines(p)[0], c.title);
      EXPECT_EQ(VersionsDiffer(p), std::string(c.installed) != c.media) << c.title;
      EXPECT_EQ(MediaVersionNewer(p), c.newer) << c.title;
    });
  }
}

TEST(LoadPackageDetails, InstallerModeNeverReadsTheInstalledMetadata) {
  DetailsRig rig;
  rig.Run([&](Kavelo& k) {
    // Has to be set before the load. With the installed record left out, nothing sets a summary
    // earlier, so the media's description supplies it.
    k.opt.RunMode = RunMode::Installer;
    CatalogueNode* p = DetailsRig::Current(k, "UTIL", "EDIT");
    LoadPackageDetails(k, false);
    EXPECT_EQ(StrRefText(p->InstalledVersion).str(), "");
    EXPECT_EQ(StrRefText(p->Text).str(), "from the media");
  });
}

TEST(LoadFullDetails, AddsTheFileListWhenShowFilesIsOn) {
  for (bool showFiles : {true, false}) {
    DetailsRig rig;
    rig.Run([&](Kavelo& k) {
      k.opt.ShowFiles = showFiles;
      CatalogueNode* p = DetailsRig::Current(k, "UTIL", "EDIT");
      LoadFullDetails(k);
      Strings expected = {"Editor (1.1, 1.0 installed)", "", "from the media", ""};
      // With a file list the rule takes the place of the blank line that otherwise closes the
      // description, and the closing blank moves below the files. Names are shown in lower case:
      // BIN\EDIT.EXE becomes bin\edit.exe.
      if (showFiles)
        expected = {"Editor (1.1, 1.0 installed)", "", "from the media", Rule(), "bin\\edit.exe", "doc\\edit.txt", ""};
      EXPECT_EQ(Lines(p), expected);
      EXPECT_FALSE(p->NeedsLoad);
    });
  }
}

// The empty group name stands for the installed group. EDIT's media metadata exists here too, but
// neither its version nor its second file may appear. ShowFiles is left at its default, which has
// to be on for the list to show.
TEST(LoadFullDetails, InstalledOnlyPackageReadsItsRecordAndFileList) {
  DetailsRig rig;
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = DetailsRig::Current(k, "", "EDIT");
    LoadFullDetails(k);
    EXPECT_EQ(Lines(p), (Strings{"Editor (1.0)", "", "installed", Rule(), "bin\\edit.exe", ""}));
  });
}

// MORE has an archive and an index line but no metadata, so the index is its only description.
// Freeing the children does not set the group's NeedsLoad again, so LoadFullDetails has to read
// the index although the flag says it was read, and must leave the flag clear.
TEST(LoadFullDetails, FallsBackToTheGroupIndexAfterItsDescriptionsWereFreed) {
  DetailsRig rig;
  rig.tree.put("D/PACKAGES/UTIL/MORE.ZIP");
  rig.tree.put("D/PACKAGES/UTIL/INDEX.LST", "more\t2.0\tPages through text\r\n");
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = DetailsRig::Current(k, "UTIL", "MORE");
    ReadGroupIndex(k, k.cat.CurrentGroup);
    FreeChildren(k, p);  // as ReleaseDescriptions does
    EXPECT_FALSE(k.cat.CurrentGroup->NeedsLoad);
    LoadFullDetails(k);
    EXPECT_EQ(Lines(p), (Strings{"more (2.0)", "", "Pages through text", ""}));
    EXPECT_FALSE(p->NeedsLoad);
    EXPECT_FALSE(k.cat.CurrentGroup->NeedsLoad);
  });
}

TEST(ReadGroupIndex, TheInstalledGroupReadsNoTopLevelIndex) {
  DetailsRig rig;
  // An empty group name adds nothing to MediaDir, so a path built from it would lead to this file.
  // Its header and its edit line would then change the title and the package.
  rig.tree.put("D/PACKAGES/INDEX.LST", "QZ-REPOV1\t1\tmedia title\r\nedit\t9\tfrom a top-level index\r\n");
  rig.Run([&](Kavelo& k) {
    CatalogueNode* p = DetailsRig::Current(k, "", "EDIT");
    k.cat.CurrentGroup->Text = NewStrRef(k.svc, "Installed!");
    ReadGroupIndex(k, k.cat.CurrentGroup);
    EXPECT_EQ(StrRefText(k.cat.CurrentGroup->Text).str(), "Installed!");
    EXPECT_EQ(p->Children, nullptr);
    EXPECT_FALSE(k.cat.CurrentGroup->NeedsLoad);
  });
}

}  // namespace
}  // namespace kavelo::testing
