#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
    ::testing::Values(SortCase{{"B", "", "AB", "A"}, {"", "A", "AB", "B"}}, SortCase{{"ONE"}, {"ONE"}},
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
                   {"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi ", "omicron pi rho", ""}},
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
                         ::testing::Values(GroupStateCase{{}, 0}, GroupStateCase{{0, 0}, 0}, GroupStateCase{{2, 2}, 2},
                                           GroupStateCase{{3, 3, 3}, 3}, GroupStateCase{{4}, 4},
                                           GroupStateCase{{2, 3}, 1}, GroupStateCase{{0, 2}, 1},
                                           GroupStateCase{{0, 4}, 1},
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

// The walk as the rule states it: from the head, every package but the current one, the test
// after each package.
bool ReleaseFromTheHead(Kavelo& k, int32_t Factor) {
  for (CatalogueNode* g = k.cat.GroupList; g; g = g->Next)
    for (CatalogueNode* p = g->Children; p; p = p->Next) {
      if (p != k.cat.CurrentPackage) FreeChildren(k, p);
      if (int64_t(k.svc.heap.MaxAvail()) > int64_t(Factor) * 10240) return k.svc.heap.MaxAvail() > 20480;
    }
  return k.svc.heap.MaxAvail() > 20480;
}

// Two equal catalogues take the same long run of loads, focus moves and releases; one releases
// with ReleaseDescriptions, the other with the plain walk from the head. They must free the
// same descriptions at every step, leaving the same heap.
TEST(ReleaseDescriptions, FreesWhatAWalkFromTheHeadFrees) {
  constexpr int kGroups = 7, kPackages = 8;
  BareKavelo a(Heap::kMinBudget), b(Heap::kMinBudget);
  std::vector<CatalogueNode*> pa, pb;  // the packages of each, in walk order
  for (BareKavelo* x : {&a, &b}) {
    std::vector<CatalogueNode*>& packages = x == &a ? pa : pb;
    for (int g = 0; g < kGroups; ++g) {
      CatalogueNode* grp = NewNode(x->k, ShortStr("G" + std::to_string(g)), 0);
      x->AddGroup(grp);
      CatalogueNode* tail = nullptr;
      for (int p = 0; p < (g == 3 ? 0 : kPackages); ++p) {  // group 3 has none
        CatalogueNode* pkg = NewNode(x->k, ShortStr("P" + std::to_string(p)), 0);
        pkg->Prev = tail;
        (tail ? tail->Next : grp->Children) = pkg;
        tail = pkg;
        packages.push_back(pkg);
      }
    }
  }
  std::mt19937 rng(11);
  for (int step = 0; step < 1500; ++step) {
    const size_t i = rng() % pa.size();
    const unsigned op = rng() % 20;
    if (op < 8) {
      // a package's description, while there is room enough that AppendText never releases
      const int lines = int(rng() % 40) + 1;
      if (a.k.svc.heap.MemAvail() < 16000 || a.k.svc.heap.MaxAvail() < 6000) continue;
      const ShortStr line(std::string(70, 'x'));
      for (int l = 0; l < lines; ++l) {
        AppendText(a.k, pa[i], line, true);
        AppendText(b.k, pb[i], line, true);
      }
    } else if (op < 13) {
      // the focus: on no package, on any, or on one with a description
      size_t j = i;
      if (rng() % 2)
        for (size_t n = 0; n < pa.size() && !pa[j]->Children; ++n) j = (j + 1) % pa.size();
      const bool none = rng() % 5 == 0;
      a.k.cat.CurrentPackage = none ? nullptr : pa[j];
      b.k.cat.CurrentPackage = none ? nullptr : pb[j];
    } else if (op < 15) {
      // as LoadFullDetails leaves a package shown without a description
      pa[i]->NeedsLoad = pb[i]->NeedsLoad = false;
      NoteDescribed(a.k, pa[i]);
    } else {
      const int32_t factor = rng() % 16 == 0 ? 20 : int32_t(rng() % 5) + 1;
      ASSERT_EQ(ReleaseDescriptions(a.k, factor), ReleaseFromTheHead(b.k, factor)) << "step " << step;
    }
    for (size_t p = 0; p < pa.size(); ++p) {
      ASSERT_EQ(Lines(pa[p]).size(), Lines(pb[p]).size()) << "step " << step << ", package " << p;
      ASSERT_EQ(pa[p]->NeedsLoad, pb[p]->NeedsLoad) << "step " << step << ", package " << p;
    }
    ASSERT_EQ(a.k.svc.heap.MemAvail(), b.k.svc.heap.MemAvail()) << "step " << step;
    ASSERT_EQ(a.k.svc.heap.MaxAvail(), b.k.svc.heap.MaxAvail()) << "step " << step;
  }
}

// The current package outlives a walk; once it is no longer current, a later walk frees it,
// also after a walk between that stopped before reaching it.
TEST(ReleaseDescriptions, FreesAPackageOnceItIsNoLongerCurrent) {
  BareKavelo b(Heap::kMinBudget);
  CatalogueNode* p[3];
  for (CatalogueNode*& pkg : p) {
    CatalogueNode* g = NewNode(b.k, "G", 0);
    b.AddGroup(g);
    pkg = g->Children = NewNode(b.k, "P", 0);
  }
  auto load = [&](CatalogueNode* pkg, int lines) {
    for (int l = 0; l < lines; ++l) AppendText(b.k, pkg, ShortStr(std::string(70, 'x')), true);
  };
  load(p[2], 80);
  b.k.cat.CurrentPackage = p[2];
  EXPECT_TRUE(ReleaseDescriptions(b.k, 20));
  EXPECT_NE(p[2]->Children, nullptr);
  load(p[0], 80);
  load(p[1], 120);
  ASSERT_LT(b.k.svc.heap.MaxAvail(), 20480u);
  b.k.cat.CurrentPackage = p[0];
  EXPECT_TRUE(ReleaseDescriptions(b.k, 2));  // enough once the second package is freed
  EXPECT_NE(p[0]->Children, nullptr);
  EXPECT_EQ(p[1]->Children, nullptr);
  EXPECT_NE(p[2]->Children, nullptr);
  b.k.cat.CurrentPackage = nullptr;
  EXPECT_TRUE(ReleaseDescriptions(b.k, 20));
  EXPECT_EQ(p[0]->Children, nullptr);
  EXPECT_EQ(p[2]->Children, nullptr);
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
