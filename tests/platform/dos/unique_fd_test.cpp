// The kernel's open files own their host descriptors: moving hands a descriptor on, and
// whoever holds it last closes it exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "platform/dos/files_state.h"
#include "platform/dos/unique_fd.h"

namespace pc {
namespace {

static_assert(!std::is_copy_constructible_v<OpenFile> && std::is_move_assignable_v<OpenFile>);

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFdTest, MovesOwnershipAndClosesOnce) {
  int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(isOpen(a) && isOpen(b));
  {
    UniqueFd first(a);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), a);
    UniqueFd third(b);
    third = std::move(second);  // b closes: third held it
    EXPECT_FALSE(isOpen(b));
    EXPECT_TRUE(isOpen(a));
    EXPECT_EQ(third.get(), a);
    OpenFile f;
    f.fd = std::move(third);
    OpenFile g = std::move(f);
    EXPECT_FALSE(f.fd.valid());
    g = OpenFile{};  // the entry is freed: its file closes
    EXPECT_FALSE(isOpen(a));
  }
}

}  // namespace
}  // namespace pc
