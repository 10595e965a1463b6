#include "platform/recent_signatures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RecentSignatures, KeepsTheLastOnesAndNeverAnEmptyOne) {
  platform::RecentSignatures recent(2);
  recent.Add("");
  EXPECT_FALSE(recent.Contains("")) << "a file that could not be signed is never taken as checked";
  recent.Add("a");
  recent.Add("b");
  recent.Add("a");  // noted already: does not push "b" out
  recent.Add("c");
  EXPECT_FALSE(recent.Contains("a"));
  EXPECT_TRUE(recent.Contains("b"));
  EXPECT_TRUE(recent.Contains("c"));
}

}  // namespace
