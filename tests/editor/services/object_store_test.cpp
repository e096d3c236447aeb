// The owner of objects freed one at a time: the survivors keep their identity, contents and a
// slot of their own whatever the order of the frees.
#include "editor/object_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kavelo::testing {
namespace {

struct Item {
  int value = 0;
  uint32_t Slot = 0;
};

TEST(ObjectStore, SurvivorsIntactWhateverTheOrderOfFrees) {
  struct Case {
    const char* name;
    std::vector<int> frees;  // indices of the objects made, in the order freed
  };
  const Case cases[] = {
      {"last first", {5, 4, 3}},
      {"first first", {0, 1, 2}},
      {"middle, then the one moved into its slot", {2, 5, 0}},
      {"every one", {3, 0, 5, 1, 4, 2}},
  };
  for (const Case& c : cases) {
    ObjectStore<Item> store;
    std::vector<Item*> made;
    for (int i = 0; i < 6; ++i) {
      made.push_back(store.Make());
      EXPECT_EQ(made.back()->value, 0) << c.name;
      made.back()->value = 100 + i;
    }
    std::vector<bool> alive(made.size(), true);
    // Every survivor holds its value and a slot below the store's size that no other one has.
    auto check = [&](const std::string& when) {
      std::vector<uint32_t> slots;
      for (size_t i = 0; i < made.size(); ++i) {
        if (!alive[i]) continue;
        EXPECT_EQ(made[i]->value, 100 + int(i)) << c.name << when;
        EXPECT_LT(made[i]->Slot, store.Size()) << c.name << when;
        slots.push_back(made[i]->Slot);
      }
      std::sort(slots.begin(), slots.end());
      EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end()) << c.name << when;
    };
    for (int f : c.frees) {
      store.Free(made[size_t(f)]);
      alive[size_t(f)] = false;
      check(", after freeing " + std::to_string(f));
    }
    EXPECT_EQ(store.Size(), size_t(std::count(alive.begin(), alive.end(), true))) << c.name;
    made.push_back(store.Make());  // a new object after frees leaves the others alone
    made.back()->value = 100 + int(made.size() - 1);
    alive.push_back(true);
    check(", after a new one");
    for (size_t i = 0; i < made.size(); ++i) {
      if (alive[i]) store.Free(made[i]);
    }
    EXPECT_EQ(store.Size(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace kavelo::testing
