// Heap copies of texts: sizes in the heap budget, the null reference, exhaustion.
#include "editor/services/strref.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/services/services.h"
#include "tests/editor/kavelo_fixture.h"

namespace kavelo::testing {
namespace {

TEST(StrRefTest, CopiesTakeLengthPlusOneRounded) {
  pc::Machine m;
  Services svc(m);
  uint32_t before = svc.heap.MemAvail();
  StrRef a = NewStrRef(svc, "1234567");  // 8 bytes
  EXPECT_EQ(svc.heap.MemAvail(), before - 8);
  StrRef b = NewStrRef(svc, "12345678");  // 9 bytes: 16
  EXPECT_EQ(svc.heap.MemAvail(), before - 24);
  StrRef e = NewStrRef(svc, "");  // one byte for the length
  EXPECT_FALSE(e.null());
  EXPECT_EQ(svc.heap.MemAvail(), before - 32);
  EXPECT_EQ(StrRefText(a).str(), "1234567");
  EXPECT_EQ(StrRefText(b).str(), "12345678");
  EXPECT_EQ(StrRefText(e).str(), "");
  FreeStrRef(svc, a);
  FreeStrRef(svc, b);
  FreeStrRef(svc, e);
  EXPECT_TRUE(a.null());
  EXPECT_EQ(svc.heap.MemAvail(), before);
  EXPECT_EQ(svc.heap.MaxAvail(), before);
}

TEST(StrRefTest, NullIsTheEmptyTextAndFreeingItDoesNothing) {
  pc::Machine m;
  Services svc(m);
  StrRef p;
  EXPECT_EQ(StrRefText(p).str(), "");
  FreeStrRef(svc, p);
  EXPECT_TRUE(p.null());
  EXPECT_EQ(svc.heap.MemAvail(), svc.heap.Budget());
}

TEST(StrRefTest, CopiesLeftAtTheEndAreFreedWithTheServices) {
  pc::Machine m;
  auto svc = std::make_unique<Services>(m);
  for (int i = 0; i < 100; ++i) NewStrRef(*svc, ShortStr(std::string(size_t(i), 'x')));
  StrRef kept = NewStrRef(*svc, "kept");
  StrRef freed = NewStrRef(*svc, "freed");
  FreeStrRef(*svc, freed);
  EXPECT_EQ(StrRefText(kept).str(), "kept");
  svc.reset();  // leak detection reports what is not freed here
}

class StrRefExhaustionTest : public ServicesTest {};

TEST_F(StrRefExhaustionTest, NoRoomEndsTheProgramWithExitCode8) {
  heapBudget = Heap::kMinBudget;
  bool returned = false;
  int code = Run([&](Services& svc) {
    // Leave a largest free block of 255 bytes (a 256-byte text needs 256).
    ASSERT_TRUE(svc.heap.Reserve(svc.heap.Budget() - 256));
    StrRef fits = NewStrRef(svc, ShortStr(std::string(255, 'a')));
    EXPECT_EQ(svc.heap.MaxAvail(), 0u);
    FreeStrRef(svc, fits);
    ASSERT_TRUE(svc.heap.Reserve(8));                 // 248 bytes left
    NewStrRef(svc, ShortStr(std::string(247, 'b')));  // exactly 248
    NewStrRef(svc, "");
    returned = true;
  });
  EXPECT_EQ(code, 8);
  EXPECT_FALSE(returned);
  EXPECT_EQ(console, "");  // no message
}

}  // namespace
}  // namespace kavelo::testing
