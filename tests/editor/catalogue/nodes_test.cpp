#include <gtest/gtest.h>

#include "tests/editor/catalogue/bare_kavelo.h"

namespace kavelo::testing {
namespace {

using Strings = std::vector<std::string>;

// Walks the list backwards from the tail, to check that Prev agrees with Next.
Strings NamesBackwards(const CatalogueNode* tail) {
  Strings out;
  for (; tail; tail = tail->Prev) out.insert(out.begin(), tail->Name.str());
  return out;
}

struct SortCase {
  std::vector<const char*> input;
  Strings sorted;
};

class SortNodeListTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortNodeListTest, SortsByNameAndLinksBothWays) {
  BareKavelo b;
  CatalogueNode* head = nullptr;
  CatalogueNode* tail = nullptr;
  for (const char* n : GetParam().input) {
    CatalogueNode* node = NewNode(b.k, n, 0);
    node->Prev = tail;
    (tail ? tail->Next : head) = node;
    tail = node;
  }
  SortNodeList(head, tail);
  EXPECT_EQ(Names(head), GetParam().sorted);
  EXPECT_EQ(NamesBackwards(tail), GetParam().sorted);
  EXPECT_EQ(head->Prev, nullptr);
  EXPECT_EQ(tail->Next, nullptr);
  b.k.cat.GroupList = head;  // let the catalogue free them
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SortNodeListTest,
    ::testing::Values(SortCase{{"B", "", "AB", "A"}, {"", "A", "AB", "B"}},
                      SortCase{{"ONE"}, {"ONE"}},
                      SortCase{{"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
                      SortCase{{"D", "C", "B", "A"}, {"A", "B", "C", "D"}},
                      SortCase{{"EDIT", "BASE", "EDIT", "ARCH", "BASE"}, {"ARCH", "BASE", "BASE", "EDIT", "EDIT"}},
                      // bytes compare unsigned: 0x80 and above sort after the letters
                      SortCase{{"\x80X", "Z", "a"}, {"Z", "a", "\x80X"}}));

TEST(NewNode, CreationValuesAndTwelveCharacterName) {
  BareKavelo b;
  uint32_t before = b.k.svc.heap.MemAvail();
  CatalogueNode* n = NewNode(b.k, "ABCDEFGHIJKLMNOP", 3);
  EXPECT_EQ(n->Name.str(), "ABCDEFGHIJKL");
  EXPECT_EQ(n->State, 3);
  EXPECT_TRUE(n->NeedsLoad);
  EXPECT_FALSE(n->Locked);
  EXPECT_FALSE(n->VersionsChecked);
  EXPECT_EQ(n->Prev, nullptr);
  EXPECT_EQ(n->Next, nullptr);
  EXPECT_EQ(n->Children, nullptr);
  EXPECT_LT(b.k.svc.heap.MemAvail(), before);
  FreeNode(b.k, n);
  EXPECT_EQ(b.k.svc.heap.MemAvail(), before);
}

struct AppendStep {
  const char* text;
  bool close;
};
struct AppendCase {
  const char* name;
  std::vector<AppendStep> steps;
  Strings lines;
};

class AppendTextTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendTextTest, WrapsToTheDescriptionWidth) {
  BareKavelo b;  // 80 columns, built-in theme: width 74
  ASSERT_EQ(DescriptionWidth(b.k), 74);
  CatalogueNode* owner = b.GroupWithStates({});
  for (const AppendStep& s : GetParam().steps) AppendText(b.k, owner, s.text, s.close);
  EXPECT_EQ(Lines(owner), GetParam().lines);
}

const std::string k100(100, 'x');
const std::string k70(70, 'a');
const std::string kWords = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho";

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTextTest,
    ::testing::Values(
        AppendCase{"long_word_is_cut", {{k100.c_str(), false}}, {std::string(74, 'x'), std::string(26, 'x')}},
        AppendCase{"open_line_is_continued", {{"one two", false}, {"three", true}}, {"one twothree", ""}},
        AppendCase{"empty_close_leaves_blank_line", {{"", true}, {"", true}}, {"", "", ""}},
        AppendCase{"title_then_blank", {{"EDIT (1.0)", true}, {"", true}}, {"EDIT (1.0)", "", ""}},
        AppendCase{"break_at_last_blank_keeps_it",
                   {{kWords.c_str(), true}},
                   {"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi ", "omicron pi rho",
                    ""}},
        AppendCase{"word_moves_to_next_line_when_open_line_has_no_room",
                   {{k70.c_str(), false}, {" bbbbbbbbbb", false}},
                   {k70 + " ", "bbbbbbbbbb"}},
        AppendCase{"nothing_for_empty_open_text", {{"", false}}, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct GroupStateCase {
  std::vector<int> states;
  int expected;
};

class UpdateGroupStateTest : public ::testing::TestWithParam<GroupStateCase> {};

TEST_P(UpdateGroupStateTest, FollowsThePackages) {
  BareKavelo b;
  CatalogueNode* g = NewNode(b.k, "G", 0);
  CatalogueNode* tail = nullptr;
  for (int s : GetParam().states) {
    CatalogueNode* p = NewNode(b.k, "P", uint8_t(s));
    p->Prev = tail;
    (tail ? tail->Next : g->Children) = p;
    tail = p;
  }
  b.AddGroup(g);
  b.k.cat.CurrentGroup = g;
  g->State = 9;
  UpdateGroupState(b.k);
  EXPECT_EQ(g->State, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(States, UpdateGroupStateTest,
                         ::testing::Values(GroupStateCase{{}, 0}, GroupStateCase{{0, 0}, 0},
                                           GroupStateCase{{2, 2}, 2}, GroupStateCase{{3, 3, 3}, 3},
                                           GroupStateCase{{4}, 4}, GroupStateCase{{2, 3}, 1},
                                           GroupStateCase{{0, 2}, 1}, GroupStateCase{{0, 4}, 1},
                                           // mixed and unknown values are not counted
                                           GroupStateCase{{1, 2}, 2}, GroupStateCase{{7}, 0}));

TEST(IsProtectedPackage, OnlyInManagerModeAndExactName) {
  struct Case {
    RunMode mode;
    const char* name;
    bool locked;
  };
  for (const Case& c : {Case{RunMode::Manager, "ROVANT", true}, Case{RunMode::Manager, "KAVELO", true},
                        Case{RunMode::Manager, "rovant", false}, Case{RunMode::Manager, "ROVANTX", false},
                        Case{RunMode::Lists, "ROVANT", false}, Case{RunMode::Installer, "KAVELO", false},
                        Case{RunMode::Config, "KAVELO", false}}) {
    BareKavelo b;
    b.k.opt.RunMode = c.mode;
    EXPECT_EQ(IsProtectedPackage(b.k, c.name), c.locked) << c.name << " in mode " << int(c.mode);
  }
}

TEST(Widths, FollowScreenAndTheme) {
  BareKavelo b;
  EXPECT_EQ(DescriptionWidth(b.k), 74);
  EXPECT_EQ(SummaryWidth(b.k), 43);
  b.k.theme.MarginX = 5;
  EXPECT_EQ(DescriptionWidth(b.k), 66);
  EXPECT_EQ(SummaryWidth(b.k), 35);
  b.k.tk.ScreenMax = {131, 24};
  EXPECT_EQ(DescriptionWidth(b.k), 118);
}

// A catalogue of `groups` x `packages` with a description of `lines` lines each.
void FillDescriptions(BareKavelo& b, int groups, int packages, int lines) {
  for (int g = 0; g < groups; ++g) {
    CatalogueNode* grp = NewNode(b.k, ShortStr("G" + std::to_string(g)), 0);
    b.AddGroup(grp);
    CatalogueNode* tail = nullptr;
    for (int p = 0; p < packages; ++p) {
      CatalogueNode* pkg = NewNode(b.k, ShortStr("P" + std::to_string(p)), 0);
      pkg->Prev = tail;
      (tail ? tail->Next : grp->Children) = pkg;
      tail = pkg;
      for (int l = 0; l < lines; ++l) AppendText(b.k, pkg, "a description line of some length", true);
      pkg->NeedsLoad = false;
    }
  }
}

int CountWithDescriptions(const BareKavelo& b) {
  int n = 0;
  for (const CatalogueNode* g = b.k.cat.GroupList; g; g = g->Next)
    for (const CatalogueNode* p = g->Children; p; p = p->Next) n += p->Children != nullptr;
  return n;
}

TEST(ReleaseDescriptions, FreesInOrderSparingTheCurrentPackageUntilEnoughIsFree) {
  BareKavelo b;
  FillDescriptions(b, 3, 10, 20);
  CatalogueNode* first = b.k.cat.GroupList->Children;
  CatalogueNode* current = first->Next;
  b.k.cat.CurrentPackage = current;
  ASSERT_GT(b.k.svc.heap.MaxAvail(), 10240u);
  // enough is free after the first package: the walk stops there
  EXPECT_TRUE(ReleaseDescriptions(b.k, 1));
  EXPECT_EQ(first->Children, nullptr);
  EXPECT_TRUE(first->NeedsLoad);
  EXPECT_EQ(CountWithDescriptions(b), 29);
  // more than the whole heap: everything but the current package goes
  EXPECT_TRUE(ReleaseDescriptions(b.k, 1000));
  EXPECT_EQ(CountWithDescriptions(b), 1);
  EXPECT_NE(current->Children, nullptr);
}

TEST(EnsureMemory, ReleasesDescriptionsWhenLittleIsFree) {
  BareKavelo b;
  EXPECT_TRUE(EnsureMemory(b.k, 260));
  // fill the heap with descriptions until less than 10240 bytes are free
  FillDescriptions(b, 1, 1, 0);
  CatalogueNode* pkg = b.k.cat.GroupList->Children;
  CatalogueNode* other = NewNode(b.k, "Q", 0);
  pkg->Next = other;
  other->Prev = pkg;
  b.k.cat.CurrentPackage = pkg;
  while (b.k.svc.heap.MemAvail() >= 10240) AppendText(b.k, other, "filler", true);
  ASSERT_NE(other->Children, nullptr);
  EXPECT_TRUE(EnsureMemory(b.k, 260));
  EXPECT_EQ(other->Children, nullptr);  // thrown away to make room
  EXPECT_TRUE(other->NeedsLoad);
}

}  // namespace
}  // namespace kavelo::testing
