// Binary Ringtones.plist files: read, changed and written back binary, or refused untouched.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/i_ringtone_option.h"
#include "tests/support/files.h"
#include "toneplist/ringtone_option.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The tests keep their text in UTF-8, while the module takes its paths and names in UTF-16.
std::u16string W(const std::string& text) { return platform::Utf8ToUtf16(text); }

// Freeing a node also frees everything below it, so only the root of a tree may be held by a
// Plist. A child held by one would be freed twice.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// libplist's reading of a list in either form, printed as libplist prints XML; empty when
// libplist does not read it.
std::string View(const std::string& data) {
  // Two lists are compared through this view and not byte by byte, since the same values can be
  // laid out in more than one way in a binary file. plist_from_memory recognizes the form by
  // itself and leaves root null when it fails.
  plist_t root = nullptr;
  plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &root);
  if (!root) return {};
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  std::string view(xml, length);
  plist_to_xml_free(xml);
  plist_free(root);
  return view;
}

// The caller keeps the node. The text is copied with its length, because a binary list contains
// zero bytes, and libplist's own buffer is then released.
std::string Binary(plist_t root) {
  char* bin = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  std::string data(bin, length);
  plist_to_bin_free(bin);
  return data;
}

// The new dict has no owner yet. The caller must put it into a list, which then frees it.
plist_t Ringtone(const std::string& guid, const std::string& name) {
  plist_t entry = plist_new_dict();
  plist_dict_set_item(entry, "GUID", plist_new_string(guid.c_str()));
  plist_dict_set_item(entry, "Name", plist_new_string(name.c_str()));
  return entry;
}

// A list as a phone's own sync writes it: besides the names, values of every kind the XML form
// carries, in and around the entries.
Plist PhoneList() {
  plist_t root = plist_new_dict();
  plist_t tones = plist_new_dict();
  plist_t ring = Ringtone("0000000000000007", "Ring");
  plist_dict_set_item(ring, "Total Time", plist_new_uint(30000));
  plist_dict_set_item(ring, "Protected Content", plist_new_bool(0));
  plist_dict_set_item(ring, "Media Kind", plist_new_string("ringtone"));
  plist_dict_set_item(tones, "AAAB.m4r", ring);
  // The ampersand and angle brackets have to be escaped in XML, so a missing or doubled escape
  // would show up in this name.
  plist_t bell = Ringtone("0000000000000008", "Bell & Whistle <2>");
  plist_dict_set_item(bell, "Gain", plist_new_real(-1.25));
  plist_dict_set_item(bell, "Added", plist_new_date(600000000, 0));
  // The length is passed because the data starts with a zero byte, which would end a C string.
  plist_dict_set_item(bell, "Artwork", plist_new_data("\x00\x01\xfe\xff", 4));
  plist_dict_set_item(tones, "AAAC.m4r", bell);
  // Needs UTF-16 in the binary form, and the note takes a surrogate pair, two units for one
  // character.
  plist_dict_set_item(tones, "AAAD.m4r", Ringtone("0000000000000009", "Ünïcode 🎵"));
  plist_dict_set_item(root, "Ringtones", tones);
  plist_t extra = plist_new_array();
  plist_array_append_item(extra, plist_new_uint(1));
  plist_array_append_item(extra, plist_new_string("two"));
  plist_array_append_item(extra, plist_new_string(""));
  // XML readers turn a bare carriage return, or one followed by a line feed, into a single line
  // feed unless it is written as a character reference. These strings catch a change of that kind.
  plist_array_append_item(extra, plist_new_string("line\nbreak\ttab  \r\nreturn\r"));
  plist_array_append_item(extra, plist_new_dict());
  plist_dict_set_item(root, "Sync", extra);
  return Plist(root);
}

// The result still belongs to the list and must not be freed by the caller.
plist_t Tones(const Plist& list) { return plist_dict_get_item(list.get(), "Ringtones"); }

// The module with predictable ids: the first new one is 42.
class BinaryListTest : public ::testing::Test {
 protected:
  // Time and random number are both fixed, so an added entry has the same id in each run and can
  // be written out in the expected list.
  GuidSource Guids() {
    return {[] { return std::int64_t{1000}; }, [](std::uint32_t) { return std::int32_t{41}; }};
  }
  std::string Path() const { return folder_.path() + "Ringtones.plist"; }
  platform::TempFolder folder_{"toneplist-binary"};
};

TEST_F(BinaryListTest, IsChangedAndWrittenBackBinaryWithEverythingElseAsItWas) {
  struct Case {
    const char* name;
    std::function<bool(RingtoneOption&)> change;
    std::function<void(const Plist&)> expect;  // the same change, made with libplist
  };
  // Each case makes one change twice, once through the module and once with libplist on the list
  // the file was made from. The last case changes nothing, which shows that loading and saving
  // alone keep the values.
  const std::vector<Case> cases = {
      {"add", [](RingtoneOption& list) { return list.Add(u"New tone", u"AAAE.m4r"); },
       [](const Plist& list) {
         plist_dict_set_item(Tones(list), "AAAE.m4r", Ringtone("0000000000000042", "New tone"));
       }},
      {"rename", [](RingtoneOption& list) { return list.Rename(u"Alarm", u"0000000000000008"); },
       [](const Plist& list) {
         plist_dict_set_item(plist_dict_get_item(Tones(list), "AAAC.m4r"), "Name", plist_new_string("Alarm"));
       }},
      {"remove by key", [](RingtoneOption& list) { return list.RemoveByKey(u"AAAB.m4r"); },
       [](const Plist& list) { plist_dict_remove_item(Tones(list), "AAAB.m4r"); }},
      {"remove by id", [](RingtoneOption& list) { return list.RemoveByGuid(u"0000000000000009"); },
       [](const Plist& list) { plist_dict_remove_item(Tones(list), "AAAD.m4r"); }},
      {"nothing", [](RingtoneOption&) { return true; }, [](const Plist&) {}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because expect alters it.
    const Plist original = PhoneList();
    WriteFile(Path(), Binary(original.get()));
    RingtoneOption list(Guids());
    ASSERT_TRUE(list.Load(W(Path()).c_str())) << c.name;
    ASSERT_EQ(list.GetCount(), 3) << c.name;
    RingtoneEntry entry{};
    ASSERT_TRUE(list.GetEntry(&entry, 2)) << c.name;
    EXPECT_EQ(platform::ReadFixed(entry.name), u"Ünïcode 🎵") << c.name;
    EXPECT_EQ(platform::ReadFixed(entry.key), u"AAAD.m4r") << c.name;
    ASSERT_TRUE(c.change(list)) << c.name;
    // A null path means the file that was loaded.
    ASSERT_TRUE(list.Save(nullptr)) << c.name;

    const std::string saved = ReadFile(Path());
    EXPECT_EQ(saved.rfind("bplist00", 0), 0u) << c.name << ": written back binary";
    c.expect(original);
    // The expected list also goes through the binary form before it is printed, so both sides have
    // had the same treatment.
    EXPECT_EQ(View(saved), View(Binary(original.get()))) << c.name;
    // View returns an empty string for what it cannot read, so two unreadable lists would count as
    // equal without this check.
    EXPECT_NE(View(saved), "") << c.name;
    // And the module reads its own binary list again.
    RingtoneOption again(Guids());
    EXPECT_TRUE(again.Load(W(Path()).c_str())) << c.name;
  }
}

// Binary lists made byte by byte: `objects` are the encoded objects, references take two bytes.
std::string HandMade(const std::vector<std::string>& objects) {
  // The layout is the eight magic bytes, the objects, a table with each object's position, and a
  // trailer of 32 bytes: six zeros, two sizes and three numbers of eight bytes. All numbers have
  // their highest byte first.
  std::string out = "bplist00";
  std::vector<std::uint32_t> offsets;
  for (const std::string& object : objects) {
    // Taken before the object is appended, so the first one lies at 8, right behind the magic.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out += object;
  }
  const std::uint64_t table = out.size();
  // Four bytes for each position, which must agree with the offset size in the trailer.
  for (std::uint32_t offset : offsets)
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((offset >> shift) & 0xFF);
  out += std::string(6, '\0');
  out += '\x04';  // offset size
  out += '\x02';  // reference size
  auto number = [&out](std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
  };
  number(objects.size());
  number(0);  // the top object
  number(table);
  return out;
}
// Two bytes, high one first, as the trailer announces: object 300 becomes 01 2C.
std::string Ref(int object) { return {static_cast<char>(object >> 8), static_cast<char>(object & 0xFF)}; }
// The low four bits of the marker hold the length, so "Ringtones" with nine letters starts with
// 59. This works up to 14 characters, as 15 announces a separate length.
std::string Ascii(const std::string& text) { return static_cast<char>(0x50 | text.size()) + text; }
// Marked like a string, with the count in the low four bits, so it too is limited to 14
// references.
std::string Array(const std::vector<int>& refs) {
  std::string out(1, static_cast<char>(0xA0 | refs.size()));
  for (int ref : refs) out += Ref(ref);
  return out;
}
// The top dict {"Ringtones": {}}, objects 0 to 2, followed by `more`.
std::vector<std::string> EmptyList(const std::vector<std::string>& more = {}) {
  // D1 is a dict with one pair, its key reference followed by its value reference; D0 is a dict
  // with none. Objects added through `more` are numbered from 3.
  std::vector<std::string> objects = {"\xD1" + Ref(1) + Ref(2), Ascii("Ringtones"), "\xD0"};
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

// Shows that HandMade produces files the module accepts. Without it, the refusals in the next test
// could come from a mistake in the helper.
TEST_F(BinaryListTest, AHandMadeListOfTheRightShapeIsRead) {
  WriteFile(Path(), HandMade(EmptyList()));
  RingtoneOption list(Guids());
  ASSERT_TRUE(list.Load(W(Path()).c_str()));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(list.Add(u"New", u"AAAA.m4r"));
  EXPECT_TRUE(list.Save(nullptr));
  EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(BinaryListTest, ADamagedOrHostileBinaryListIsRefusedAndLeftAsItWas) {
  const std::string good = Binary(PhoneList().get());
  std::vector<std::string> deep = {Array({1})};  // 300 arrays, each holding the next
  // Object i refers to object i + 1, and the last one, number 299, is the string that ends the
  // chain.
  for (int i = 1; i < 300; ++i) deep.push_back(i < 299 ? Array({i + 1}) : Ascii("end"));
  // The file stays tiny, as it stores just 41 objects. Only a reader that follows each reference
  // anew meets the doubling at every level, so it has to stop by a limit of its own.
  std::vector<std::string> shared;  // 40 levels of two references to the next: 2^40 values
  for (int i = 0; i < 40; ++i) shared.push_back(Array({i + 1, i + 1}));
  shared.push_back(Ascii("leaf"));
  // The count does not fit into four bits, so the marker ends in F and an integer follows; 12
  // announces one of four bytes. The references take up 600,000 bytes, though they all lead to the
  // same string.
  std::string wide = "\xAF\x12";  // one array of 300,000 references to one value
  for (int shift = 24; shift >= 0; shift -= 8) wide += static_cast<char>((300000 >> shift) & 0xFF);
  for (int i = 0; i < 300000; ++i) wide += Ref(1);
  std::string beyond = HandMade(EmptyList());
  // This is the second lowest byte of the offset. The table really starts at 24, so the value
  // becomes 7F18 in hexadecimal, or 32,536, far past the end of a file of 68 bytes.
  beyond[beyond.size() - 2] = '\x7F';  // the table's offset, in the trailer's last bytes
  struct Case {
    const char* name;
    std::string content;
  };
  // Cutting 12 bytes leaves a trailer that is read from the wrong place, and cutting 32 removes
  // exactly the trailer. Reference 9 points past a list of three objects. The last case is a sound
  // binary list that lacks the "Ringtones" key.
  const std::vector<Case> cases = {
      {"magic only", "bplist00"},
      {"no list behind the magic", "bplist00 not for this reader"},
      {"cut short", good.substr(0, good.size() - 12)},
      {"trailer cut off", good.substr(0, good.size() - 32)},
      {"offset table beyond the end", beyond},
      {"reference out of range", HandMade({"\xD1" + Ref(1) + Ref(9), Ascii("Ringtones"), "\xD0"})},
      {"a list that holds itself", HandMade({Array({0})})},
      {"nested 300 deep", HandMade(deep)},
      {"a shared value spelled out 2^40 times", HandMade(shared)},
      {"300,000 values in one array", HandMade({wide, Ascii("one")})},
      {"not a ringtone list", HandMade({"\xD1" + Ref(1) + Ref(2), Ascii("Other"), "\xD0"})},
  };
  for (const Case& c : cases) {
    WriteFile(Path(), c.content);
    RingtoneOption list(Guids());
    EXPECT_FALSE(list.Load(W(Path()).c_str())) << c.name;
    EXPECT_EQ(list.GetCount(), 0) << c.name;
    // After a failed load the object takes no entries and does not save. If it did, a new list
    // holding one ringtone could replace the phone's file.
    EXPECT_FALSE(list.Add(u"New", u"AAAA.m4r")) << c.name;
    EXPECT_FALSE(list.Save(nullptr)) << c.name;
    // Compared inside EXPECT_TRUE, so a failure prints the case's name and not two contents of up
    // to 600,000 bytes.
    EXPECT_TRUE(ReadFile(Path()) == c.content) << c.name << ": left byte for byte";
  }
}

// Read but never written, or (a control character, which XML 1.0 has no form for) not read.
TEST_F(BinaryListTest, AListWhoseValuesTheXmlFormCannotCarryIsNeverWritten) {
  struct Case {
    const char* name;
    // A function and not a finished node, because the list that receives the value takes it over
    // and frees it.
    std::function<plist_t()> value;
    bool read;
  };
  // The fraction is 250,000 microseconds, a quarter of a second, while XML dates have whole
  // seconds only. The first two values load and fail at saving; the third already fails at
  // loading.
  const std::vector<Case> cases = {
      {"a date with a fraction of a second", [] { return plist_new_date(600000000, 250000); }, true},
      {"a unique id", [] { return plist_new_uid(7); }, true},
      {"a control character", [] { return plist_new_string("a\x01z"); }, false},
  };
  for (const Case& c : cases) {
    const Plist original = PhoneList();
    // Placed inside an entry under a key the module does not otherwise meet here, so values it
    // merely carries along are examined as well.
    plist_dict_set_item(plist_dict_get_item(Tones(original), "AAAB.m4r"), "Other", c.value());
    const std::string content = Binary(original.get());
    WriteFile(Path(), content);
    RingtoneOption list(Guids());
    ASSERT_EQ(list.Load(W(Path()).c_str()), c.read) << c.name;
    EXPECT_EQ(list.GetCount(), c.read ? 3 : 0) << c.name;
    // A list that was read still accepts changes in memory; the refusal comes when it is saved.
    EXPECT_EQ(list.Add(u"New", u"AAAE.m4r"), c.read) << c.name;
    EXPECT_FALSE(list.Save(nullptr)) << c.name;
    // Another path does not help: the values would be lost in a copy just the same, so no copy is
    // written either.
    EXPECT_FALSE(list.Save(W(folder_.path() + "copy.plist").c_str())) << c.name;
    EXPECT_TRUE(ReadFile(Path()) == content) << c.name << ": left byte for byte";
  }
}

}  // namespace
