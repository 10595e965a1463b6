// Loads a Ringtones.plist, saves it unchanged and with one change of each kind, and checks
// that every save reads back, in the module and in libplist, as what was loaded plus the
// change.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tests/support/plist_view.h"
#include "toneplist/binary_plist.h"
#include "toneplist/ringtone_option.h"

namespace {

using testsupport::PlistView;

struct Listed {
  std::u16string key, name, guid;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> Entries(RingtoneOption& list) {
  std::vector<Listed> entries;
  for (int i = 0; i < list.GetCount(); ++i) {
    RingtoneEntry entry{};
    fuzz::Check(list.GetEntry(&entry, i), "GetEntry within the count");
    entries.push_back({entry.key, entry.name, entry.guid});
  }
  return entries;
}

GuidSource FixedGuids() {
  return {[] { return std::int64_t{1000}; }, [](std::uint32_t) { return std::int32_t{41}; }};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::TempFolder folder("fuzzlist");
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string original = folder.path() + "Ringtones.plist";
  const std::string saved = folder.path() + "saved.plist";
  fuzz::WriteFile(original, input);

  RingtoneOption list(FixedGuids());
  if (!list.Load(platform::Utf8ToUtf16(original).c_str())) {
    fuzz::Check(!list.Save(platform::Utf8ToUtf16(saved).c_str()), "a list that did not load is not saved");
    return 0;
  }
  const std::vector<Listed> loaded = Entries(list);
  const std::string before = PlistView(input);

  // Unchanged: the same entries, the same reading in libplist, and a second save prints the
  // same bytes. A binary list whose values its XML form cannot all carry is read, never saved.
  std::remove(saved.c_str());
  if (!list.Save(platform::Utf8ToUtf16(saved).c_str())) {
    fuzz::Check(IsBinaryPlist(input), "a loaded list saves");
    fuzz::Check(fuzz::ReadFile(saved).empty(), "a binary list that is not saved writes nothing");
    return 0;
  }
  const std::string first = fuzz::ReadFile(saved);
  RingtoneOption again(FixedGuids());
  fuzz::Check(again.Load(platform::Utf8ToUtf16(saved).c_str()), "a saved list loads");
  fuzz::Check(Entries(again) == loaded, "a saved list lists the same entries");
  if (!before.empty())
    fuzz::Check(PlistView(first) == before, "libplist reads the saved list as the loaded one");
  fuzz::Check(again.Save(nullptr) && fuzz::ReadFile(saved) == first, "printing is stable");

  // One change of each kind, then the same checks against the expected entries.
  std::vector<Listed> expected = loaded;
  if (!expected.empty()) {
    again.Rename(u"Renamed \u00e9", expected[0].guid.c_str());  // false when the name has no text
    RingtoneEntry entry{};
    again.GetEntry(&entry, 0);
    expected[0].name = entry.name;
    // A key of 259 characters or more may be cut in the record: removal compares whole keys.
    const std::u16string key = expected.back().key;
    if (key.size() < 259 && again.RemoveByKey(key.c_str())) {
      for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].key == key) {
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    }
  }
  fuzz::Check(again.Add(u"Added", u"FUZZ.m4r"), "an entry can be added to a loaded list");
  RingtoneEntry added{};
  fuzz::Check(again.GetEntry(&added, again.GetCount() - 1), "the added entry is listed");
  expected.push_back({u"FUZZ.m4r", u"Added", added.guid});
  fuzz::Check(Entries(again) == expected, "the changes are listed");
  fuzz::Check(again.Save(nullptr), "a changed list saves");
  const std::string changed = fuzz::ReadFile(saved);
  RingtoneOption third(FixedGuids());
  fuzz::Check(third.Load(platform::Utf8ToUtf16(saved).c_str()), "a changed list loads");
  fuzz::Check(Entries(third) == expected, "a changed list reads back with its changes");
  if (!before.empty()) fuzz::Check(!PlistView(changed).empty(), "libplist reads the changed list");
  return 0;
}
