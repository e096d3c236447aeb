/*
 * Feeds small INDEX.LST files to ReadGroupIndex and checks what reaches the group and its two
 * packages. Most tests go through ReadIndex, which writes the index, builds the group, lets the
 * test alter it, reads the index and copies the outcome into an IndexResult. The copy is needed
 * because the nodes and their texts belong to a Kavelo that exists only during the run.
 */
#include <gtest/gtest.h>

#include "editor/catalogue/group_index.h"
#include "editor/catalogue/metadata.h"
#include "tests/editor/catalogue/bare_kavelo.h"
#include "tests/editor/catalogue/dos_rig.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// Group BASE under C:\PKGS\ with packages EDIT and MORE, made the current group.
CatalogueNode* BaseGroup(Kavelo& k) {
  // The index is looked up under MediaDir plus the group's name, which is why ReadIndex writes to
  // C/PKGS/BASE.
  k.cat.MediaDir = "C:\\PKGS\\";
  CatalogueNode* g = NewNode(k, "BASE", 0);
  CatalogueNode* edit = NewNode(k, "EDIT", 0);
  CatalogueNode* more = NewNode(k, "MORE", 0);
  g->Children = edit;
  edit->Next = more;
  more->Prev = edit;
  k.cat.GroupList = k.cat.GroupListTail = g;
  k.cat.CurrentGroup = g;
  return g;
}

struct IndexResult {
  std::string title;
  Strings edit, more;
  std::string editSummary, editVersion;
  // Starts as true so that a run which never stored its result cannot pass for a cleared flag.
  bool needsLoad = true;
};

// `before` runs on the finished group just ahead of the read, so a test can preset texts or flags
// that the index must respect.
IndexResult ReadIndex(const std::string& index, const std::function<void(Kavelo&, CatalogueNode*)>& before = {}) {
  DosRig rig;
  rig.tree.put("C/PKGS/BASE/INDEX.LST", index);
  IndexResult r;
  rig.Run([&](Kavelo& k) {
    CatalogueNode* g = BaseGroup(k);
    if (before) before(k, g);
    ReadGroupIndex(k, g);
    r.title = StrRefText(g->Text).str();
    r.edit = Lines(g->Children);
    r.more = Lines(g->Children->Next);
    r.editSummary = StrRefText(g->Children->Text).str();
    r.editVersion = StrRefText(g->Children->MediaVersion).str();
    r.needsLoad = g->NeedsLoad;
  });
  return r;
}

TEST(ReadGroupIndex, HeaderAndPackageLines) {
  // The header's marker and the package names match in any case. The group title is capitalised,
  // "base system" becoming "Base System", while the package title keeps the index's spelling,
  // "edit". Lines that are empty or hold only blanks are skipped.
  IndexResult r = ReadIndex("qz-repov1\t1\tbase system\r\n\r\n  \t \r\nedit\t0.9\tA small text editor\r\n");
  EXPECT_EQ(r.title, "Base System");
  EXPECT_EQ(r.edit, (Strings{"edit (0.9)", "", "A small text editor", ""}));
  EXPECT_EQ(r.editSummary, "A small text editor");
  EXPECT_EQ(r.editVersion, "0.9");
  EXPECT_TRUE(r.more.empty());
  EXPECT_FALSE(r.needsLoad);
}

TEST(ReadGroupIndex, MalformedAndUnknownLines) {
  // A line without tabs still describes its package, with empty version and description. NOSUCH
  // matches no package and the third line has an empty name, so both are ignored.
  IndexResult r = ReadIndex("EDIT\r\nNOSUCH\t1\tnothing\r\n\tjunk\t\t\t\textra\r\n");
  EXPECT_EQ(r.edit, (Strings{"EDIT ()", "", "", ""}));  // the empty description closes a blank line
  EXPECT_EQ(r.editVersion, "");
  EXPECT_TRUE(r.more.empty());
  EXPECT_EQ(r.title, "");
}

TEST(ReadGroupIndex, LongDescriptionIsWrappedWhole) {
  std::string desc;
  while (desc.size() < 300) desc += "lorem ipsum ";
  desc.resize(300);
  IndexResult r = ReadIndex("edit\t1\t" + desc + "\r\nmore\t2\tnext\r\n");
  std::string joined;
  // Starts after the title and the blank line. The pieces must join to the exact text, so wrapping
  // may not drop the spaces at the breaks.
  for (size_t i = 2; i < r.edit.size(); ++i) joined += r.edit[i];
  EXPECT_EQ(joined, desc);
  // Title, blank, at least four pieces of text and the closing blank.
  EXPECT_GE(r.edit.size(), 7u);
  EXPECT_EQ(r.more, (Strings{"more (2)", "", "next", ""}));  // the next line is read as usual
}

TEST(ReadGroupIndex, KeepsMetadataDescriptionAndSummary) {
  // EDIT already has a description, so the index adds no lines to it, not even a title.
  IndexResult r = ReadIndex("edit\t0.9\tfrom the index\r\n", [](Kavelo& k, CatalogueNode* g) {
    CatalogueNode* edit = g->Children;
    edit->Text = NewStrRef(k.svc, "from metadata");
    edit->MediaVersion = NewStrRef(k.svc, "1.0");
    AppendText(k, edit, "metadata description", true);
  });
  EXPECT_EQ(r.edit, (Strings{"metadata description", ""}));
  EXPECT_EQ(r.editSummary, "from metadata");
  EXPECT_EQ(r.editVersion, "1.0");
}

// A summary or media version that is set, even to an empty text, is not the index's to set.
TEST(ReadGroupIndex, KeepsASummaryAndVersionThatAreSetButEmpty) {
  IndexResult r = ReadIndex("edit\t0.9\tfrom the index\r\n", [](Kavelo& k, CatalogueNode* g) {
    g->Children->Text = NewStrRef(k.svc, "");
    g->Children->MediaVersion = NewStrRef(k.svc, "");
  });
  // The description is still the index's to add, since EDIT has no lines yet. Its title shows the
  // index's 0.9 even though MediaVersion stays empty.
  EXPECT_EQ(r.edit, (Strings{"edit (0.9)", "", "from the index", ""}));
  EXPECT_EQ(r.editSummary, "");
  EXPECT_EQ(r.editVersion, "");
}

TEST(ReadGroupIndex, ReadsOnlyWhileNeedsLoad) {
  IndexResult r = ReadIndex("edit\t1\tx\r\n", [](Kavelo&, CatalogueNode* g) { g->NeedsLoad = false; });
  EXPECT_TRUE(r.edit.empty());
}

// No index is written for this rig. The flag is cleared all the same, so a missing file counts as
// read.
TEST(ReadGroupIndex, MissingFileOnlyClearsNeedsLoad) {
  DosRig rig;
  rig.Run([&](Kavelo& k) {
    CatalogueNode* g = BaseGroup(k);
    ReadGroupIndex(k, g);
    EXPECT_FALSE(g->NeedsLoad);
    EXPECT_EQ(g->Children->Children, nullptr);
  });
}

}  // namespace
}  // namespace kavelo::testing
