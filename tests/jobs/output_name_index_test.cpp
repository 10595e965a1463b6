#include "courier/jobs/medialist/output_name_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "jobs_test_support.h"

namespace {

// The plain rule: the name when no row holds it, else name-n for the lowest n no row holds.
std::u16string WalkUnique(const std::map<std::u16string, int>& rows, const std::u16string& name) {
  if (rows.count(name) == 0) return name;
  for (std::uint64_t n = 1;; ++n) {
    std::u16string candidate = OutputNameIndex::Numbered(name, n);
    if (rows.count(candidate) == 0) return candidate;
  }
}

TEST(OutputNameIndex, NumberedForms) {
  EXPECT_EQ(OutputNameIndex::Numbered(u"song.m4r", 1), u"song-1.m4r");
  EXPECT_EQ(OutputNameIndex::Numbered(u"a.b.mp4", 12), u"a.b-12.mp4");
  EXPECT_EQ(OutputNameIndex::Numbered(u"noext", 3), u"noext-3");
  EXPECT_EQ(OutputNameIndex::Numbered(u".mp4", 1), u"-1.mp4");
}

// Made names, given names and removals in random order give the names the plain rule gives.
TEST(OutputNameIndex, AgreesWithTheWalkOfAllRows) {
  const std::vector<std::u16string> bases = {u"a.mp4", u"a-1.mp4", u"a-2.mp4",   u"b.mp4",
                                             u"a",     u"a-1",     u"a-1-1.mp4", u"a-01.mp4"};
  std::mt19937 random(12345);
  OutputNameIndex index;
  std::map<std::u16string, int> rows;
  std::vector<std::u16string> listed;
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 4;
    if (action == 3) {
      // A name given as it is, as an edited row keeps it: duplicates allowed.
      const std::u16string name = OutputNameIndex::Numbered(bases[random() % bases.size()], 1 + random() % 4);
      index.Add(name);
      ++rows[name];
      listed.push_back(name);
    } else if (action < 2 || listed.empty()) {
      const std::u16string& base = bases[random() % bases.size()];
      const std::u16string expected = WalkUnique(rows, base);
      const std::u16string unique = index.Unique(base);
      ASSERT_EQ(unique, expected) << "step " << step << " base " << U8(base);
      index.Add(unique);
      ++rows[unique];
      listed.push_back(unique);
    } else {
      const std::size_t at = random() % listed.size();
      index.Remove(listed[at]);
      if (--rows[listed[at]] == 0) rows.erase(listed[at]);
      listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  for (const auto& [name, count] : rows) EXPECT_EQ(index.Count(name), std::size_t(count)) << U8(name);
}

}  // namespace
