/*
 * Drives the ringtone list module over plist texts built in memory and written to a temporary
 * folder, then checks what it lists, what it refuses and which bytes it saves. Fixture texts come
 * from Pair nested in List, LoadText writes and loads them, and Names or Entry read the result
 * back. Saves are judged by exact bytes, by TinyXML's printer, or by libplist as a second reader.
 * Save(nullptr) writes to the file loaded last, so it must follow a successful load. New ids are
 * predictable because the fixture supplies its own clock and generator. Separate suites at the end
 * check the XML shape limits and the plug-in registry.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/library_loader.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "plug/i_ringtone_option.h"
#include "plug/plug_registry.h"
#include "tests/support/files.h"
#include "tests/support/plist_view.h"
#include "tests/support/text.h"
#include "toneplist/plist_printer.h"
#include "toneplist/ringtone_option.h"

namespace {

// Stops right after the Ringtones key, so whatever a test appends becomes that key's value. The
// spacing, down to the blank before "?>", is TinyXML's printed form, because saved files are
// compared byte for byte.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "    <dict>\n"
    "        <key>Ringtones</key>\n";
const std::string kTail =
    "    </dict>\n"
    "</plist>\n";

// One pair of the ringtones dict, printed as TinyXML prints it.
std::string Pair(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values) {
  // The ringtones dict sits at 8 spaces, so its children start at 12 and their own pairs at 16.
  // Another depth would break the byte comparisons.
  std::string text = "            <key>" + key + "</key>\n            <dict>\n";
  // A vector rather than a map keeps the given order and allows the same key twice, which the
  // rename test needs for its two "Name" keys.
  for (const auto& [k, v] : values) {
    text += "                <key>" + k + "</key>\n";
    // Nothing is escaped: a value starting with '<' goes in as raw markup, so
    // "<integer>5</integer>" stays an integer, and an empty one becomes "<string />". Plain text
    // is wrapped in a string element, and callers write entities such as "&amp;" themselves.
    text += v.empty() || v[0] == '<' ? "                " + (v.empty() ? "<string />" : v) + "\n"
                                     : "                <string>" + v + "</string>\n";
  }
  return text + "            </dict>\n";
}

// Wraps the joined results of Pair, in the order given, into a whole document.
std::string List(const std::string& pairs) {
  // TinyXML prints an element without children as one self-closing tag, so an empty list needs its
  // own form to match a saved file.
  if (pairs.empty()) return kHead + "        <dict />\n" + kTail;
  return kHead + "        <dict>\n" + pairs + "        </dict>\n" + kTail;
}

using testsupport::PlistView;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The module takes UTF-16 while fixtures and paths are UTF-8; U8 converts back for the
// comparisons.
std::u16string W(const std::string& text) { return platform::Utf8ToUtf16(text); }
using testsupport::U8;

// A fixed clock and a generator that returns the seed's low bits: ids are predictable.
struct FakeGuids {
  std::int64_t seconds = 1000;
  // The answer given for whatever seed comes in. Ids are searched from one above it, so 41 yields
  // 0000000000000042.
  std::int32_t first = 41;
  // Records each seed, which lets a test prove that the clock's seconds reach the generator and
  // how often it is asked.
  std::vector<std::uint32_t> seeds;
  GuidSource Source() {
    // Both functions capture `this`, so this object must stay in place and outlive the list that
    // uses them. In return, a test can change `seconds` or `first` at any time and the next Add
    // sees it.
    return {[this] { return seconds; },
            [this](std::uint32_t seed) {
              seeds.push_back(seed);
              return first;
            }};
  }
};

// TinyXML's own printing of a text, parsed with white space kept as the module does.
std::string TinyXmlPrint(const std::string& text) {
  // The white-space mode is one static flag for the whole of TinyXML. It is saved here and put
  // back after the parse so that it cannot leak into other tests.
  bool previous = TiXmlBase::IsWhiteSpaceCondensed();
  // With condensing on, a name such as "  two  spaces " would lose its extra blanks and the
  // printed text would no longer match the fixture.
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  TiXmlBase::SetCondenseWhiteSpace(previous);
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

// The name libplist reads for a key of the ringtones dict; "(none)" when it has none.
std::string PlistName(const std::string& text, const std::string& key) {
  plist_t root = nullptr;
  // The root stays null when libplist cannot parse the text, and each lookup below passes that
  // null on until the "(none)" default is returned.
  plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
  std::string name = "(none)";
  // Items taken from a dict still belong to the tree, so only the root is freed at the end.
  plist_t ringtones = root ? plist_dict_get_item(root, "Ringtones") : nullptr;
  plist_t entry = ringtones ? plist_dict_get_item(ringtones, key.c_str()) : nullptr;
  plist_t value = entry ? plist_dict_get_item(entry, "Name") : nullptr;
  // A "Name" of another type, such as an integer, counts as having no name.
  if (value && plist_get_node_type(value) == PLIST_STRING) {
    char* text = nullptr;
    // libplist hands out an allocated copy here, which the caller must free once the text has been
    // copied into `name`.
    plist_get_string_val(value, &text);
    name = text;
    free(text);
  }
  if (root) plist_free(root);
  return name;
}

// Googletest builds a new fixture for each test, so every test starts with its own empty folder,
// an unloaded list and a fresh id source.
class Toneplist : public ::testing::Test {
 protected:
  // The name is appended directly, so this relies on the folder's path ending with a separator.
  std::string Path(const std::string& name) const { return folder_.path() + name; }
  // Writes a fixture and loads it into `list_`.
  bool LoadText(const std::string& text, const std::string& name = "Ringtones.plist") {
    // Repeated calls overwrite the same file and load into the same list, so table-driven tests
    // also check that one case leaves nothing behind for the next.
    WriteFile(Path(name), text);
    return list_.Load(W(Path(name)).c_str());
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < list_.GetCount(); ++i) {
      RingtoneEntry entry{};
      // EXPECT is used because googletest's ASSERT macros return without a value and so do not
      // compile in a function that returns one.
      EXPECT_TRUE(list_.GetEntry(&entry, i));
      names.push_back(U8(entry.name));
    }
    return names;
  }
  RingtoneEntry Entry(int index) {
    RingtoneEntry entry{};
    EXPECT_TRUE(list_.GetEntry(&entry, index));
    return entry;
  }

  platform::TempFolder folder_{"toneplist"};
  // Must be declared before `list_`: members are built in order and destroyed in reverse, and the
  // list holds functions that point into this object.
  FakeGuids guids_;
  RingtoneOption list_{guids_.Source()};
};

// The second entry puts the name before the id, so tests using this list also show that the order
// inside an entry does not matter. It has to stand below kHead and kTail, which are initialized
// first.
const std::string kTwoEntries = List(Pair("ABCD.m4r", {{"GUID", "0000000000000007"}, {"Name", "First"}}) +
                                     Pair("EFGH.m4r", {{"Name", "Second"}, {"GUID", "0000000000000008"}}));

TEST_F(Toneplist, FilesWithoutTheLayoutFailToLoadAndRefuseChanges) {
  // One hundred thousand open elements, none closed. A parser that recurses for each level could
  // run out of stack, so the text has to be turned away before it gets that far.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<d>";
  std::string attributes = "<plist";  // TinyXML would take minutes over these
  // The names all differ because TinyXML searches its attribute list for a duplicate before adding
  // each one. For 100000 names that is about five billion comparisons.
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"not xml", "hello, world"},
      {"byte-order mark only", "\xEF\xBB\xBF"},
      {"root is not plist",
       "<array>\n    <dict>\n        <key>Ringtones</key>\n        <dict />\n    </dict>\n</array>\n"},
      {"plist without dict", "<plist version=\"1.0\">\n    <array />\n</plist>\n"},
      {"first key is not Ringtones",
       "<plist>\n    <dict>\n        <key>Other</key>\n        <dict />\n        <key>Ringtones</key>\n"
       "        <dict />\n    </dict>\n</plist>\n"},
      {"first key without text",
       "<plist>\n    <dict>\n        <key />\n        <dict />\n    </dict>\n</plist>\n"},
      {"Ringtones is an array",
       "<plist>\n    <dict>\n        <key>Ringtones</key>\n        <array />\n    </dict>\n</plist>\n"},
      {"Ringtones has no value",
       "<plist>\n    <dict>\n        <key>Ringtones</key>\n    </dict>\n</plist>\n"},
      {"truncated", kTwoEntries.substr(0, kTwoEntries.size() / 2)},
      {"NUL inside", kTwoEntries.substr(0, 200) + std::string(1, '\0') + kTwoEntries.substr(200)},
      {"nested far too deep", "<plist><dict><key>Ringtones</key><dict>" + nested},
      {"thousands of attributes", attributes + "><dict><key>Ringtones</key><dict/></dict></plist>"},
      {"unclosed comment", kHead + "<!-- never closed"},
  };
  // After each refused load the list must act as if nothing were open: no entries, no changes
  // accepted, and the file on disk still equal to the fixture.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LoadText(c.text));
    EXPECT_EQ(list_.GetCount(), 0);
    EXPECT_FALSE(list_.Add(u"Name", u"ABCD.m4r"));
    EXPECT_FALSE(list_.RemoveByKey(u"ABCD.m4r"));
    EXPECT_FALSE(list_.RemoveByGuid(u"0000000000000007"));
    EXPECT_FALSE(list_.Rename(u"New", u"0000000000000007"));
    EXPECT_FALSE(list_.Save(nullptr)) << "a failed load must never overwrite the file";
    EXPECT_EQ(ReadFile(Path("Ringtones.plist")), c.text);
  }
  EXPECT_FALSE(list_.Load(W(Path("missing.plist")).c_str()));
  EXPECT_FALSE(list_.Load(W(folder_.path()).c_str())) << "a folder";
  EXPECT_FALSE(list_.Load(nullptr));
  EXPECT_FALSE(list_.Load(u""));
}

TEST_F(Toneplist, EveryTruncationOrCorruptionOfAListLoadsSafely) {
  // Mixes a byte-order mark, an entity, a character reference, a two-byte letter and a comment, so
  // that cuts and damaged bytes land inside each kind of token.
  const std::string text =
      "\xEF\xBB\xBF" +
      List(Pair("ABCD.m4r", {{"GUID", "0000000000000007"}, {"Name", "F&amp;rst &#x41; \xC3\xA9"}}) +
           "            <!-- note -->\n" +
           Pair("EFGH.m4r", {{"Name", "Second"}, {"GUID", "0000000000000008"}}));
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(n);
    // The result is deliberately not checked: a text that lacks only its final line feed is still
    // a complete document. The point is that no prefix crashes the load.
    LoadText(text.substr(0, n));
  }
  // A fixed start makes the damage the same on every run, so a failing round can be repeated. The
  // unsigned arithmetic below wraps by definition.
  std::uint32_t state = 12345;
  for (int round = 0; round < 400; ++round) {
    std::string bad = text;
    for (int flips = 0; flips < 4; ++flips) {
      state = state * 1103515245u + 12345u;
      // The position comes from the bits above the lowest eight, which vary poorly in this kind of
      // generator, and the new byte from the top eight. Two changes may hit the same place, so a
      // round alters at most four bytes.
      bad[(state >> 8) % bad.size()] = static_cast<char>(state >> 24);
    }
    // Damage may still leave a valid list, for example when it only changes a letter in a name.
    // Whatever was accepted must then also be writable.
    if (LoadText(bad)) {
      EXPECT_TRUE(list_.Save(W(Path("copy.plist")).c_str()));
    }
  }
  // The intact text must still load after hundreds of damaged ones, so failures may not leave
  // lasting state in the list.
  EXPECT_TRUE(LoadText(text));
  EXPECT_EQ(list_.GetCount(), 2);
}

TEST_F(Toneplist, LoadAndSaveRoundTripByteForByte) {
  // Pairs the module does not list, of integer and boolean type and placed around the id and name,
  // have to survive a save in their original order.
  const std::string unknownPairs = Pair("ABCD.m4r", {{"Total Time", "<integer>30000</integer>"},
                                                     {"GUID", "0000000000000007"},
                                                     {"Protected Content", "<false />"},
                                                     {"Name", "First"},
                                                     {"PID", "<integer>-12</integer>"}});
  // An entry is listed only when it has both an id and a name held as strings. These three each
  // miss one of the two, so they stay out of Names() but must still be written back.
  const std::string incomplete =
      Pair("ONLY.m4r", {{"GUID", "0000000000000009"}}) + Pair("NAME.m4r", {{"Name", "No id"}}) +
      Pair("ODDV.m4r", {{"Name", "<integer>5</integer>"}, {"GUID", "0000000000000010"}});
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> names;
    // True when the fixture is also exactly what TinyXML would print. This guards against a
    // fixture that round-trips only because the module copies its odd layout.
    bool sameAsTinyXml;
  } cases[] = {
      {"empty list", List(""), {}, true},
      {"empty list with byte-order mark", "\xEF\xBB\xBF" + List(""), {}, true},
      {"two entries with byte-order mark", "\xEF\xBB\xBF" + kTwoEntries, {"First", "Second"}, true},
      {"two entries", kTwoEntries, {"First", "Second"}, true},
      {"unknown pairs", List(unknownPairs), {"First"}, true},
      {"incomplete entries kept", List(incomplete + unknownPairs), {"First"}, true},
      {"white space inside texts",
       List(Pair("  A  B.m4r", {{"GUID", "0000000000000007"}, {"Name", "  two  spaces  and a&#x09;tab "}})),
       {"  two  spaces  and a\ttab "},
       true},
      {"non-ASCII names",
       List(Pair("ABCD.m4r", {{"GUID", "1"},
                              {"Name", "Gr\xC3\xBC\xC3\x9F\x65 \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x8E\xB5"}})),
       {"Gr\xC3\xBC\xC3\x9F\x65 \xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x8E\xB5"},
       true},
      {"escaped characters",
       List(Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", "a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;"}})),
       {"a & b <c> \"d\" 'e'"},
       true},
      {"comment and no declaration",
       "<!-- made by hand -->\n<plist version=\"1.0\">\n    <dict>\n        <key>Ringtones</key>\n"
       "        <dict>\n" +
           Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", "One"}}) +
           "        </dict>\n        <key>More</key>\n"
           "        <string>after</string>\n    </dict>\n</plist>\n",
       {"One"},
       true},
      // TinyXML's own printer would write this back as "&#x41;", which reads as "A".
      {"escaped character reference",
       List(Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", "&amp;#x41;"}})),
       {"&#x41;"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the whole test, not just this case, since names and saved bytes mean nothing
    // without a loaded list.
    ASSERT_TRUE(LoadText(c.text));
    EXPECT_EQ(Names(), c.names);
    ASSERT_TRUE(list_.Save(W(Path("saved.plist")).c_str()));
    EXPECT_EQ(ReadFile(Path("saved.plist")), c.text);
    // The mark's three bytes are cut off for this comparison because TinyXML's printer does not
    // write one, whereas the module's own save must keep it.
    const std::string body = c.text.starts_with("\xEF\xBB\xBF") ? c.text.substr(3) : c.text;
    if (c.sameAsTinyXml) {
      EXPECT_EQ(TinyXmlPrint(body), body) << "the fixture is not in TinyXML's printed form";
    }
  }
  EXPECT_TRUE(TiXmlBase::IsWhiteSpaceCondensed()) << "TinyXML's white-space mode was not restored";
}

// Lists whose texts TinyXML would hold, or a save would write, differently from what other
// readers take from the file: saving them would change names on the phone.
TEST_F(Toneplist, ListsThatCannotBeSavedFaithfullyAreNotLoaded) {
  const std::string one = Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", "One"}});
  // A dict with no key in front of it. In the "key without a value" case it makes two keys and two
  // dicts, so counting them would find nothing wrong; only checking that each key is directly
  // followed by its value does.
  const std::string ghost =
      "            <dict>\n                <key>GUID</key>\n                <string>2</string>\n"
      "                <key>Name</key>\n                <string>Ghost</string>\n            </dict>\n";
  auto named = [](const std::string& name) {
    return List(Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", name}}));
  };
  // The last letter is the two bytes C3 A9. Cutting at A9 leaves a lone C3 at the end of the file.
  const std::string cafe = named("Caf\xC3\xA9");
  std::string controlInDeclaration = List(one);
  // The first "UTF-8" in the text is the encoding named in the XML declaration, so the control
  // character reference lands there and not in a name.
  controlInDeclaration.replace(controlInDeclaration.find("UTF-8"), 5, "U&#x10;TF-8");
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"ends inside a multi-byte character", cafe.substr(0, cafe.find("\xA9"))},
      {"invalid UTF-8 in a name", named("Caf\xC3&amp;")},
      {"invalid UTF-8 in a key", List(Pair("AB\xFF\x44.m4r", {{"GUID", "1"}, {"Name", "x"}}))},
      {"an overlong form", named("\xC0\xAF")},
      {"an encoded surrogate", named("\xED\xA0\x80")},
      {"a raw control character", named("a\x01z")},
      {"a reference to a control character", named("a&#x01;z")},
      {"a reference to NUL", named("a&#0;z")},
      {"an unknown entity", named("R&B;")},
      {"a bare ampersand", named("R & B")},
      {"a comment inside a name", named("<string>Bell<!-- x -->s</string>")},
      {"a comment before a name", named("<string><!-- x -->Bells</string>")},
      {"white space around a CDATA name", named("<string> <![CDATA[Bells]]> </string>")},
      {"a name of white space alone", named("<string>   </string>")},
      {"a carriage return inside a name", named("a\rb")},
      {"a Ringtones key with mixed content", kHead.substr(0, kHead.find("<key>Ringtones")) +
                                                 "<key>Ringtones<x /></key>\n        <dict />\n" + kTail},
      {"text alone in the ringtones dict", kHead + "        <dict>loose</dict>\n" + kTail},
      {"text inside the ringtones dict", kHead + "        <dict>loose " + one + "        </dict>\n" + kTail},
      {"a key without a value", List("            <key>LOST.m4r</key>\n" + one + ghost)},
      {"a value without a key", List(one + ghost)},
      {"a declaration inside an element",
       kHead + "        <dict>\n<?xml version=\"1.0\" ?>\n        </dict>\n" + kTail},
      {"a second root element", List("") + "<plist />\n"},
      {"a reference to a control character in the declaration", controlInDeclaration},
      {"a declaration not closed by ?>",
       "<?xml version=\"1.0\">\n" + List(one).substr(List(one).find("<plist"))},
      {"a document type with an open quote",
       "<!DOCTYPE plist \"x>\n<plist version=\"1.0\">\n    <dict>\n        <key>Ringtones</key>\n"
       "        <dict />\n    </dict>\n</plist>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LoadText(c.text));
    EXPECT_FALSE(list_.Add(u"Name", u"NEWW.m4r"));
    EXPECT_FALSE(list_.Save(nullptr));
    EXPECT_EQ(ReadFile(Path("Ringtones.plist")), c.text);
  }
}

// What is saved reads back, in the module and in libplist, as what was loaded plus the
// change: names in CDATA sections, names followed by a comment, references to characters.
TEST_F(Toneplist, SavedListsReadTheSameInLibplist) {
  auto named = [](const std::string& name) {
    return List(Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", name}}));
  };
  struct Case {
    const char* name;
    std::string text;
    // What Names() must show; an empty text marks a case that the module has to refuse although
    // libplist accepts it.
    std::string listed;
  } cases[] = {
      {"CDATA name", named("<string><![CDATA[R&B <live>]]></string>"), "R&B <live>"},
      {"CDATA name after text", named("<string>Rock <![CDATA[& Roll]]></string>"), ""},
      {"comment after the name", named("<string>Bells<!-- by hand --></string>"), "Bells"},
      {"tab, line feed and references", named("a&#x09;b&#10;c &#x41; &amp;#x41;"), "a\tb\nc A &#x41;"},
      {"non-ASCII", named("Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x8E\xB5"),
       "Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x8E\xB5"},
      {"leading and trailing spaces", named("  Bells  "), "  Bells  "},
      {"an empty key beside the name",
       List("            <key>ABCD.m4r</key>\n            <dict>\n                <key>GUID</key>\n"
            "                <string>1</string>\n                <key></key>\n                "
            "<string>x</string>\n"
            "                <key>Name</key>\n                <string>Bells</string>\n            </dict>\n"),
       "Bells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken from the original text, so the saved file is compared with what libplist understood
    // before the module touched it.
    const std::string before = PlistView(c.text);
    ASSERT_FALSE(before.empty()) << "libplist does not take the fixture";
    if (c.listed.empty()) {
      // TinyXML would hold only the text before the CDATA section.
      EXPECT_FALSE(LoadText(c.text));
      continue;
    }
    ASSERT_TRUE(LoadText(c.text));
    EXPECT_EQ(Names(), std::vector<std::string>{c.listed});
    ASSERT_TRUE(list_.Save(W(Path("saved.plist")).c_str()));
    const std::string saved = ReadFile(Path("saved.plist"));
    // Compared as libplist reads them and not as bytes, because a save may spell the same text
    // differently, such as "A" for "&#x41;".
    EXPECT_EQ(PlistView(saved), before) << saved;
    EXPECT_EQ(PlistName(saved, "ABCD.m4r"), c.listed);

    ASSERT_TRUE(list_.Add(u"Added", u"NEWW.m4r"));
    // "]]>" ends a CDATA section, and the first case keeps its name in one. Writing the new name
    // there unchanged would cut it short and break the document.
    ASSERT_TRUE(list_.Rename(u"Renamed ]]> <x>", u"1"));
    ASSERT_TRUE(list_.Save(W(Path("saved.plist")).c_str()));
    const std::string changed = ReadFile(Path("saved.plist"));
    EXPECT_EQ(PlistName(changed, "ABCD.m4r"), "Renamed ]]> <x>") << changed;
    EXPECT_EQ(PlistName(changed, "NEWW.m4r"), "Added");
    ASSERT_TRUE(list_.Load(W(Path("saved.plist")).c_str()));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed ]]> <x>", "Added"}));
  }
}

TEST_F(Toneplist, NamesThatCannotBeWrittenAreRefused) {
  ASSERT_TRUE(LoadText(List(Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", "One"}}))));
  // Joined from pieces because C++ does not allow a surrogate code point as an escape in a string
  // literal.
  const std::u16string lone = std::u16string(u"a") + char16_t(0xD800) + u"b";
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {{"a control character", u"a\u0001b"},
               {"a lone surrogate", lone},
               {"U+FFFF", u"a\uFFFFb"},
               {"white space alone", u" \t "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is tried as a new name, as a key and as a replacement name, so all three ways into
    // the document apply the same rule.
    EXPECT_FALSE(list_.Add(c.text.c_str(), u"NEWW.m4r"));
    EXPECT_FALSE(list_.Add(u"Name", c.text.c_str()));
    EXPECT_FALSE(list_.Rename(c.text.c_str(), u"1"));
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"One"});
  // Tab and line feed are control characters that XML does allow, so they are accepted and must
  // come back unchanged from both readers.
  EXPECT_TRUE(list_.Add(u"Tab\tand\nline", u"NEWW.m4r"));
  ASSERT_TRUE(list_.Save(nullptr));
  const std::string saved = ReadFile(Path("Ringtones.plist"));
  EXPECT_EQ(saved.find('\x01'), std::string::npos);
  EXPECT_EQ(PlistName(saved, "NEWW.m4r"), "Tab\tand\nline");
  ASSERT_TRUE(list_.Load(W(Path("Ringtones.plist")).c_str()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Tab\tand\nline"}));
}

TEST_F(Toneplist, OtherLineEndsAndApplesCompactFormAreReadAndPrintedAsTinyXmlPrints) {
  // Differs from the fixtures above in several ways at once: carriage returns with line feeds,
  // tabs for indentation, no document type and no blank before "?>".
  const std::string apple =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist "
      "version=\"1.0\">\r\n<dict>\r\n\t<key>Ringtones</key>\r\n"
      "\t<dict>\r\n\t\t<key>ABCD.m4r</key>\r\n\t\t<dict>\r\n\t\t\t<key>GUID</key>\r\n\t\t\t<string>1</"
      "string>\r\n"
      "\t\t\t<key>Name</key>\r\n\t\t\t<string>Bell</string>\r\n\t\t</dict>\r\n\t</dict>\r\n</dict>\r\n</"
      "plist>\r\n";
  ASSERT_TRUE(LoadText(apple));
  EXPECT_EQ(Names(), std::vector<std::string>{"Bell"});
  ASSERT_TRUE(list_.Save(nullptr));
  std::string unix = apple;
  // XML readers turn a carriage return and line feed pair into a single line feed, so the expected
  // file is the printed form of the text without carriage returns.
  for (std::size_t at; (at = unix.find('\r')) != std::string::npos;) unix.erase(at, 1);
  EXPECT_EQ(ReadFile(Path("Ringtones.plist")), TinyXmlPrint(unix));
}

TEST_F(Toneplist, OperationsOnAList) {
  // One key occurs twice with different ids, and the last entry has a title in place of a name, so
  // it is in the document but not in the list.
  const std::string text = List(Pair("DUPE.m4r", {{"GUID", "0000000000000001"}, {"Name", "One"}}) +
                                Pair("KEEP.m4r", {{"GUID", "0000000000000002"}, {"Name", "Two"}}) +
                                Pair("DUPE.m4r", {{"GUID", "0000000000000003"}, {"Name", "Three"}}) +
                                Pair("NONM.m4r", {{"GUID", "0000000000000004"}, {"Title", "Four"}}));
  ASSERT_TRUE(LoadText(text));
  // The steps share one list and run in order, so `names` is the state after that step and all
  // before it. Moving or adding a step changes what the later ones expect.
  struct Step {
    const char* what;
    std::function<bool()> op;
    bool result;
    std::vector<std::string> names;
  } steps[] = {
      {"remove a duplicate key", [&] { return list_.RemoveByKey(u"DUPE.m4r"); }, true, {"Two", "Three"}},
      {"remove it again", [&] { return list_.RemoveByKey(u"DUPE.m4r"); }, true, {"Two"}},
      {"and once more", [&] { return list_.RemoveByKey(u"DUPE.m4r"); }, false, {"Two"}},
      {"keys are case-sensitive", [&] { return list_.RemoveByKey(u"keep.m4r"); }, false, {"Two"}},
      {"an unlisted entry is not removed",
       [&] { return list_.RemoveByGuid(u"0000000000000004"); },
       false,
       {"Two"}},
      {"rename an unlisted entry", [&] { return list_.Rename(u"X", u"0000000000000004"); }, false, {"Two"}},
      {"rename an unknown id", [&] { return list_.Rename(u"X", u"0000000000000099"); }, false, {"Two"}},
      {"rename", [&] { return list_.Rename(u"Zwei \u00e9", u"0000000000000002"); }, true, {"Zwei \xC3\xA9"}},
      {"rename to nothing", [&] { return list_.Rename(u"", u"0000000000000002"); }, false, {"Zwei \xC3\xA9"}},
      {"add without a name", [&] { return list_.Add(u"", u"NEWW.m4r"); }, false, {"Zwei \xC3\xA9"}},
      {"add without a key", [&] { return list_.Add(u"New", nullptr); }, false, {"Zwei \xC3\xA9"}},
      {"add", [&] { return list_.Add(u"New", u"NEWW.m4r"); }, true, {"Zwei \xC3\xA9", "New"}},
      {"remove by id", [&] { return list_.RemoveByGuid(u"0000000000000002"); }, true, {"New"}},
      {"null texts",
       [&] { return list_.RemoveByGuid(nullptr) || list_.RemoveByKey(nullptr); },
       false,
       {"New"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.op(), step.result);
    EXPECT_EQ(Names(), step.names);
  }
  ASSERT_TRUE(list_.Save(nullptr));
  // The entry that was never listed survives, while the added one carries id 42 (the generator's
  // 41 plus one), with the id written before the name.
  const std::string expected = List(Pair("NONM.m4r", {{"GUID", "0000000000000004"}, {"Title", "Four"}}) +
                                    Pair("NEWW.m4r", {{"GUID", "0000000000000042"}, {"Name", "New"}}));
  EXPECT_EQ(ReadFile(Path("Ringtones.plist")), expected);
  ASSERT_TRUE(list_.Load(W(Path("Ringtones.plist")).c_str()));
  EXPECT_EQ(Names(), std::vector<std::string>{"New"});
}

TEST_F(Toneplist, RenameChangesTheNameThatWasListed) {
  // The first "Name" key holds no string; the listed name is the second one.
  ASSERT_TRUE(
      LoadText(List(Pair("ABCD.m4r", {{"Name", "<integer>5</integer>"}, {"GUID", "1"}, {"Name", "Real"}}))));
  ASSERT_EQ(Names(), std::vector<std::string>{"Real"});
  // The rename has to pick the same "Name" that listing picked. Taking the first would overwrite
  // the integer and leave the shown name as it was.
  EXPECT_TRUE(list_.Rename(u"Better", u"1"));
  ASSERT_TRUE(list_.Save(nullptr));
  EXPECT_EQ(ReadFile(Path("Ringtones.plist")),
            List(Pair("ABCD.m4r", {{"Name", "<integer>5</integer>"}, {"GUID", "1"}, {"Name", "Better"}})));
  // A listed name without text cannot be renamed.
  ASSERT_TRUE(LoadText(List(Pair("ABCD.m4r", {{"GUID", "1"}, {"Name", ""}}))));
  ASSERT_EQ(Names(), std::vector<std::string>{""});
  EXPECT_FALSE(list_.Rename(u"Better", u"1"));
}

TEST_F(Toneplist, GetEntryOutOfRangeLeavesTheBuffer) {
  ASSERT_TRUE(LoadText(kTwoEntries));
  RingtoneEntry entry;
  // A non-zero fill makes any write visible, even one that only clears a field or stores a
  // terminator.
  std::memset(&entry, 0x5A, sizeof entry);
  const RingtoneEntry before = entry;
  // With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest wrong ones. The
  // extremes catch arithmetic on the index that would overflow.
  for (int index : {-1, 2, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(list_.GetEntry(&entry, index));
    EXPECT_EQ(std::memcmp(&entry, &before, sizeof entry), 0);
  }
  EXPECT_FALSE(list_.GetEntry(nullptr, 0));
  ASSERT_TRUE(list_.GetEntry(&entry, 1));
  EXPECT_EQ(U8(entry.key), "EFGH.m4r");
  EXPECT_EQ(U8(entry.name), "Second");
  EXPECT_EQ(U8(entry.guid), "0000000000000008");
}

TEST_F(Toneplist, LongTextsAreCutInTheRecordButKeptWholeInTheDocument) {
  ASSERT_TRUE(LoadText(List("")));
  std::u16string longName(300, u'n');
  ASSERT_TRUE(list_.Add(longName.c_str(), u"LONG.m4r"));
  // The record keeps the first 259 of the 300 units, while the document keeps them all, as the
  // check of the saved file shows.
  EXPECT_EQ(std::u16string(Entry(0).name), longName.substr(0, 259));
  // A cut never splits a surrogate pair.
  std::u16string pairs = std::u16string(258, u'p') + u"\U0001F3B5\U0001F3B5";
  ASSERT_TRUE(list_.Add(pairs.c_str(), u"PAIR.m4r"));
  // The first note symbol takes units 259 and 260. Keeping 259 units would leave half of it, so
  // the cut moves back to 258.
  EXPECT_EQ(std::u16string(Entry(1).name), pairs.substr(0, 258));
  ASSERT_TRUE(list_.Save(nullptr));
  EXPECT_NE(ReadFile(Path("Ringtones.plist")).find("<string>" + std::string(300, 'n') + "</string>"),
            std::string::npos);
  // Loading the full name again must shorten it in the same way as adding it did.
  ASSERT_TRUE(list_.Load(W(Path("Ringtones.plist")).c_str()));
  EXPECT_EQ(std::u16string(Entry(0).name), longName.substr(0, 259));
}

TEST_F(Toneplist, IdsComeFromTheClockAndSkipTakenOnes) {
  ASSERT_TRUE(LoadText(List(Pair("OLD1.m4r", {{"GUID", "0000000000000043"}, {"Name", "Old"}}))));
  guids_.seconds = 1234567;
  ASSERT_TRUE(list_.Add(u"A", u"AAAA.m4r"));
  ASSERT_TRUE(list_.Add(u"B", u"BBBB.m4r"));  // the same second: the next free id
  ASSERT_TRUE(list_.Add(u"C", u"CCCC.m4r"));
  // The search starts at 42 each time. The first Add takes it, the second finds 42 and 43 in use
  // and gets 44, and the third moves on to 45.
  EXPECT_EQ(U8(Entry(1).guid), "0000000000000042");
  EXPECT_EQ(U8(Entry(2).guid), "0000000000000044");
  EXPECT_EQ(U8(Entry(3).guid), "0000000000000045");
  // One generator call per Add, seeded with the clock's seconds: collisions are settled by
  // counting up, not by drawing again.
  EXPECT_EQ(guids_.seeds, (std::vector<std::uint32_t>{1234567, 1234567, 1234567}));

  // At the top of the 32-bit range the search wraps to 0 instead of overflowing.
  ASSERT_TRUE(LoadText(List("")));
  guids_.first = INT_MAX - 1;
  ASSERT_TRUE(list_.Add(u"A", u"AAAA.m4r"));
  ASSERT_TRUE(list_.Add(u"B", u"BBBB.m4r"));
  // One above INT_MAX - 1 is 2147483647, the largest 32-bit value. The second Add finds it taken
  // and goes on to 0, which is accepted as an id.
  EXPECT_EQ(U8(Entry(0).guid), "0000002147483647");
  EXPECT_EQ(U8(Entry(1).guid), "0000000000000000");

  // The system source: ids of 16 digits from a number of 1 to 32768.
  RingtoneOption system;
  WriteFile(Path("system.plist"), List(""));
  ASSERT_TRUE(system.Load(W(Path("system.plist")).c_str()));
  ASSERT_TRUE(system.Add(u"A", u"AAAA.m4r"));
  ASSERT_TRUE(system.Add(u"B", u"BBBB.m4r"));
  RingtoneEntry a{}, b{};
  ASSERT_TRUE(system.GetEntry(&a, 0));
  ASSERT_TRUE(system.GetEntry(&b, 1));
  ASSERT_EQ(U8(a.guid).size(), 16u);
  const long long first = std::stoll(U8(a.guid)), second = std::stoll(U8(b.guid));
  // Only the first id gets an upper bound: when both calls draw the same number the second moves
  // one up, so 32768 would be followed by 32769.
  EXPECT_NE(first, second);
  EXPECT_GE(first, 1);
  EXPECT_LE(first, 32768);
}

TEST_F(Toneplist, SaveReplacesTheFileOnlyWithACompleteCopy) {
  ASSERT_TRUE(LoadText(kTwoEntries));
  // Narrower than the permissions a new file usually gets, so a save that swaps in a new file
  // without copying the mode would show up below.
  chmod(Path("Ringtones.plist").c_str(), 0600);
  ASSERT_TRUE(list_.RemoveByKey(u"ABCD.m4r"));
  // Neither failed save may touch the loaded file or drop the pending removal, which the later
  // Save(nullptr) still has to write.
  EXPECT_FALSE(list_.Save(W(Path("no/such/folder/x.plist")).c_str()));
  EXPECT_FALSE(list_.Save(W(folder_.path()).c_str())) << "a folder is not replaced";
  EXPECT_EQ(ReadFile(Path("Ringtones.plist")), kTwoEntries);
  ASSERT_TRUE(list_.Save(nullptr));
  EXPECT_EQ(ReadFile(Path("Ringtones.plist")),
            List(Pair("EFGH.m4r", {{"Name", "Second"}, {"GUID", "0000000000000008"}})));
  struct stat info {};
  ASSERT_EQ(stat(Path("Ringtones.plist").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the replaced file keeps its permissions";
  // No stray copies are left beside it.
  std::vector<std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(folder_.path()))
    files.push_back(item.path().filename().string());
  // The folder must hold this one file, so a temporary copy left by the successful save or by
  // either failed one would fail here.
  EXPECT_EQ(files, std::vector<std::string>{"Ringtones.plist"});
}

TEST(ToneplistShape, DepthAndAttributesAreCountedOutsideCommentsAndQuotes) {
  struct Case {
    const char* text;
    // Both limits are inclusive. Three attributes pass a limit of 3 and four do not, and the "="
    // inside the quoted "a=b" adds nothing. A self-closing element adds no depth, so
    // "<a><b><c/></b></a>" fits in 2 while the same text with "<c></c>" does not.
    int depth, attributes;
    bool within;
  } cases[] = {
      {"<a><b><c/></b></a>", 2, 4, true},
      {"<a><b><c></c></b></a>", 2, 4, false},
      {"<a><!-- <b><b><b> --><b attr=\"<c><c>\"/></a>", 1, 4, true},
      {"<a><![CDATA[<b><b><b>]]></a>", 1, 4, true},
      {"<?xml version=\"1.0\" ?><!DOCTYPE x><a></a><a></a>", 1, 4, true},
      {"<a><b><c>", 2, 4, false},
      {"<a x=\"1\" y='2' z=\"a=b\"/>", 1, 3, true},
      {"<a w=\"0\" x=\"1\" y='2' z=\"3\"/>", 1, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::XmlShapeWithin(c.text, c.depth, c.attributes), c.within) << c.text;
}

// The plug-in as the ringtone maker reaches it: by name through the module registry.
TEST(ToneplistPlugin, RegistersRingtoneOptionAndOpensTheDefaultList) {
  // Loading the library is what makes the plug-in known to the registry, so this has to come
  // before any lookup by name.
  void* library = platform::LoadLibrary(SUITE_BUNDLE_DIR "/PlugDll/toneplist.so");
  ASSERT_NE(library, nullptr) << platform::LastLoadError();
  // The lookup is exact: the name in lower case finds nothing.
  EXPECT_EQ(CreatePlugByName("ringtoneoption"), nullptr);
  // The cast is not checked at run time; it holds only because this name is registered for an
  // object with this interface.
  auto* option = static_cast<I_RingtoneOption*>(CreatePlugByName(kRingtoneOptionName));
  ASSERT_NE(option, nullptr);
  EXPECT_TRUE(option->SelfTest());
  EXPECT_EQ(option->GetCount(), 0);
  EXPECT_FALSE(option->Add(u"Name", u"ABCD.m4r")) << "no list is open yet";
  const std::u16string fallback = W(SUITE_BUNDLE_DIR "/sys/soft/Corvana iPhone Tone Forge/rt.default");
  ASSERT_TRUE(option->Load(fallback.c_str()));
  EXPECT_EQ(option->GetCount(), 0);
  platform::TempFolder folder("toneplist");
  // Saved under a new path in a temporary folder, because Save(nullptr) would write the added
  // entry into the default list that was just loaded.
  const std::u16string copy = W(folder.path() + "rt.plist");
  ASSERT_TRUE(option->Add(u"Bell", u"ABCD.m4r"));
  ASSERT_TRUE(option->Save(copy.c_str()));
  // A count of 2 shows that the created object already held one reference, so two releases are
  // needed to let it go.
  EXPECT_EQ(option->AddRef(), 2);
  option->Release();
  option->Release();
  EXPECT_EQ(ReadFile(folder.path() + "rt.plist").find("<key>ABCD.m4r</key>") != std::string::npos, true);
  // Must come after the last Release, since the object's code lives in the library and is gone
  // once it is unloaded.
  platform::FreeLibrary(library);
  EXPECT_EQ(CreatePlugByName(kRingtoneOptionName), nullptr) << "unloading removes the registration";
}

}  // namespace
