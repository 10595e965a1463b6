#include "plug/dvd_address.h"

#include <gtest/gtest.h>

namespace {

TEST(DvdAddressTest, BuiltAddressesReadBackAsTheyWereMade) {
  struct Case {
    std::string folder;
    int title, chapter;
    std::string text;
  } cases[] = {
      {"/media/disc/VIDEO_TS", 1, 0, "dvd:/media/disc/VIDEO_TS/1"},
      {"/media/disc/VIDEO_TS", 12, 3, "dvd:/media/disc/VIDEO_TS/12:3"},
      {"/home/me/my disc:2/VIDEO_TS", 2, 0, "dvd:/home/me/my disc:2/VIDEO_TS/2"},
  };
  for (const Case& c : cases) {
    std::string text = MakeDvdAddress(c.folder, c.title, c.chapter);
    EXPECT_EQ(text, c.text);
    auto parsed = ParseDvdAddress(text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->folder, c.folder) << c.text;
    EXPECT_EQ(parsed->title, c.title) << c.text;
    EXPECT_EQ(parsed->chapter, c.chapter) << c.text;
  }
}

TEST(DvdAddressTest, MalformedAddressesAreRefused) {
  for (const char* text : {"dvd:", "dvd:/x", "dvd:/x/", "dvd:/x/0", "dvd:/x/1:", "dvd:/x/1:0", "dvd:/x/a",
                           "dvd:/x/99999", "/x/VIDEO_TS/1", "DVD:/x/1"})
    EXPECT_FALSE(ParseDvdAddress(text)) << text;
}

}  // namespace
