#include "platform/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesOnceWhoeverHoldsItLast) {
  int raw = -1;
  {
    platform::UniqueFd first(OpenNull());
    raw = first.get();
    ASSERT_GE(raw, 0);
    platform::UniqueFd second(std::move(first));
    EXPECT_FALSE(first) << "a moved-from owner holds nothing";
    EXPECT_EQ(second.get(), raw);
    platform::UniqueFd third;
    third = std::move(second);
    EXPECT_TRUE(IsOpen(raw)) << "moving closes nothing";
  }
  EXPECT_FALSE(IsOpen(raw)) << "the last owner closed it";

  platform::UniqueFd early(OpenNull());
  raw = early.get();
  EXPECT_TRUE(early.Close());
  EXPECT_FALSE(early);
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_TRUE(early.Close()) << "closing an empty owner does nothing";

  platform::UniqueFd replaced(OpenNull());
  raw = replaced.get();
  replaced = platform::UniqueFd(OpenNull());
  EXPECT_FALSE(IsOpen(raw)) << "an owner given another descriptor closes its old one";
}

}  // namespace
