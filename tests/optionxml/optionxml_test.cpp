/*
 * Drives the option XML plug-in through I_SaveOptionXml, loaded from the built bundle, on files in
 * a temporary folder. The suite loads the library once and each test creates its own object, which
 * keeps the opened path and document between calls. Tests of saving open the file again with a
 * second object, so that only what reached the disk counts. Tests of refused files try to change
 * and save after the failed open, then compare the file with what was there before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/library_loader.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/i_save_option_xml.h"
#include "plug/plug_auto_ptr.h"
#include "tests/support/files.h"

namespace {

// The result is a temporary: a pointer from U(...).c_str() is good only until the end of the full
// expression, enough for one call but not for keeping.
std::u16string U(const std::string& text) { return platform::Utf8ToUtf16(text); }
std::string N(const char16_t* text) { return platform::Utf16ToUtf8(text); }

using testsupport::ReadFile;
using testsupport::WriteFile;

// The object's code lives in the loaded library, so it must be gone before the library is freed.
// gtest destroys each test, and options_ with it, before TearDownTestSuite.
class OptionXmlTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { library_ = platform::LoadLibrary(SUITE_BUNDLE_DIR "/dll/optionxml.so"); }
  static void TearDownTestSuite() { platform::FreeLibrary(library_); }

  void SetUp() override {
    // Checked here rather than at the load, so that each test stops with the loader's message
    // before it tries to create an object.
    ASSERT_NE(library_, nullptr) << platform::LastLoadError();
    ASSERT_TRUE(options_.Create("SaveOptionXml"));
  }

  bool Open(const std::string& path) { return options_->Open(U(path).c_str()); }
  std::string Text(const std::string& key) { return N(options_->GetText(U(key).c_str())); }

  static void* library_;
  platform::TempFolder temp_;
  PlugPtr<I_SaveOptionXml> options_;
};

void* OptionXmlTest::library_ = nullptr;

TEST_F(OptionXmlTest, ReadsPathKeysAndReportsMissingOnes) {
  const std::string path = temp_.path() + "config.xml";
  WriteFile(path, "<product><version>1.2.3</version><count>42</count><bad>4x</bad></product>");
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(Text("product\\version"), "1.2.3");
  EXPECT_EQ(Text("version"), "1.2.3");  // a key may also start below the top element
  EXPECT_EQ(Text("product\\missing"), "");
  EXPECT_EQ(options_->GetIntValue(u"product\\count"), 42);

  // GetInt must leave the caller's value alone when it fails, so -7 survives both a missing key
  // and "4x", which must not be read as 4.
  struct Case {
    const char* key;
    bool found;
    std::int32_t value;
  } cases[] = {{"product\\count", true, 42}, {"product\\bad", false, -7}, {"product\\none", false, -7}};
  for (const Case& c : cases) {
    std::int32_t value = -7;
    EXPECT_EQ(options_->GetInt(U(c.key).c_str(), &value), c.found) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST_F(OptionXmlTest, WalksNodesAndAddsThem) {
  const std::string path = temp_.path() + "profiles.xml";
  WriteFile(path,
            "<Options><Profile><Name>a</Name></Profile><Other/><Profile><Name>b</Name></Profile></Options>");
  ASSERT_TRUE(Open(path));
  std::string names;
  // Text("Name") reads inside the node the walk stands on. The walk passes over Other, so the
  // names come out as "a" and "b".
  for (bool more = options_->FirstNode(u"Profile"); more; more = options_->NextNode()) names += Text("Name");
  EXPECT_EQ(names, "ab");
  EXPECT_FALSE(options_->FirstNode(u"Missing"));

  ASSERT_TRUE(options_->AddNode(u"Profile"));
  // The new node is the current one after AddNode, so Name and Id go into it; the walk below then
  // finds it third.
  ASSERT_TRUE(options_->SetText(u"Name", u"c"));
  ASSERT_TRUE(options_->SetInt(u"Id", -5));
  ASSERT_TRUE(options_->Save());

  PlugPtr<I_SaveOptionXml> again;
  ASSERT_TRUE(again.Create("SaveOptionXml"));
  ASSERT_TRUE(again->Open(U(path).c_str()));
  names.clear();
  for (bool more = again->FirstNode(u"Profile"); more; more = again->NextNode())
    names += N(again->GetText(u"Name"));
  EXPECT_EQ(names, "abc");
  // Only the added Profile has an Id, and it can still be read after NextNode has returned false.
  EXPECT_EQ(again->GetIntValue(u"Id"), -5);
}

TEST_F(OptionXmlTest, SavesANewFileWithNonAsciiTextIntoNewFolders) {
  const std::string path = temp_.path() + "sub/folder/new.xml";
  EXPECT_FALSE(Open(path));  // nothing to read yet, but Save may create it
  // Covers UTF-8 sequences of two, three and four bytes, the last a surrogate pair in UTF-16, and
  // the characters that XML must escape.
  const std::u16string text = U("Grüße — 日本語 🎵 <&>");
  ASSERT_TRUE(options_->SetText(u"product\\title", text.c_str()));
  ASSERT_TRUE(options_->Save());

  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << saved;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  PlugPtr<I_SaveOptionXml> again;
  ASSERT_TRUE(again.Create("SaveOptionXml"));
  ASSERT_TRUE(again->Open(U(path).c_str()));
  EXPECT_EQ(std::u16string(again->GetText(u"product\\title")), text);
}

TEST_F(OptionXmlTest, NeverOverwritesAFileItCouldNotRead) {
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {{"truncated", "<Options><Profile><Name>keep"}, {"garbage", "\x01\x02 not xml <<<"}};
  for (const Case& c : cases) {
    const std::string path = temp_.path() + "" + c.name + ".xml";
    WriteFile(path, c.content);
    EXPECT_FALSE(Open(path)) << c.name;
    // The result is ignored on purpose: whether or not the change is taken, Save has to refuse. A
    // file that does not exist is the other case, where Save may go ahead.
    options_->SetText(u"product\\version", u"2");
    EXPECT_FALSE(options_->Save()) << c.name;
    EXPECT_EQ(ReadFile(path), c.content) << c.name;
  }

  const std::string folder = temp_.path() + "a-folder.xml";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_FALSE(Open(folder));
  EXPECT_FALSE(options_->Save());
}

// Files that would crash TinyXML, keep it busy for minutes, let it read past the text or lose
// their end on the next save: refused at open, and never written over.
TEST_F(OptionXmlTest, RefusesFilesItCannotReadSafely) {
  std::string deep = "<product>";
  for (int i = 0; i < 50000; ++i) deep += "<a>";
  // The names a0 to a99999 all differ, since a repeated attribute would be malformed XML by
  // itself. Only the number of them is left as a ground for refusal.
  std::string wide = "<product";
  for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "=\"1\"";
  wide += "><version>1</version></product>";
  // The final "e" is written \x65 because a plain e after \x9F would be read as one more hex
  // digit. The case below cuts the text before \xBC, which leaves the lead byte \xC3 without its
  // second byte.
  const std::string name = "<product><version>Gr\xC3\xBC\xC3\x9F\x65</version></product>";
  // TinyXML reads the quoted declaration value past its ">", the shape check does not: written
  // out, the node behind it has more attributes than a file may hold.
  std::string hidden = "<?xml version=\"1.0><x y='\" ?><0";
  for (int i = 0; i < 70; ++i) hidden += " a" + std::to_string(i) + "=\"1\"";
  hidden += "><product><version>1</version></product><!--'>-->";
  // The content is a std::string so that the NUL case can give its length, 57 bytes; a plain C
  // string would end after 29, at the NUL.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"50,000 levels of nesting", deep},
      {"100,000 attributes", wide},
      {"a NUL inside", std::string("<product><version>1</version>\0<more>kept</more></product>", 57)},
      {"ends inside a multi-byte character", name.substr(0, name.find("\xBC"))},
      {"invalid UTF-8", "<product><version>Caf\xC3&amp;</version></product>"},
      {"a reference to a control character", "<product><version>a&#x01;b</version></product>"},
      {"a declaration whose saved form would not open again", hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_.path() + "config.xml";
    WriteFile(path, c.content);
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(Text("product\\version"), "");
    options_->SetText(u"product\\version", u"2");
    EXPECT_FALSE(options_->Save());
    EXPECT_EQ(ReadFile(path), c.content);
  }
}

// What is written reads back as it was: declaration values with quotes and "&", texts that
// look like character references, runs of spaces that the reader would condense.
TEST_F(OptionXmlTest, WritesWhatReadsBackUnchanged) {
  const std::string path = temp_.path() + "config.xml";
  WriteFile(path,
            "<?xml version=\"1.0\" encoding='UT\"F&amp;8' ?>\n<product><version>1</version></product>\n");
  ASSERT_TRUE(Open(path));
  // Written without escaping, "&#x41;" would come back as "A", and a carriage return would be
  // turned into a line feed by XML's line-end rule.
  const std::u16string texts[] = {u"&#x41;", u"  two  spaces  ", u"tab\tline\nfeed\rreturn",
                                  u"a <b> & \"c\" 'd'"};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::u16string key = u"product\\text" + platform::Utf8ToUtf16(std::to_string(i));
    ASSERT_TRUE(options_->SetText(key.c_str(), texts[i].c_str()));
  }
  ASSERT_TRUE(options_->Save());
  const std::string saved = ReadFile(path);
  PlugPtr<I_SaveOptionXml> again;
  ASSERT_TRUE(again.Create("SaveOptionXml"));
  ASSERT_TRUE(again->Open(U(path).c_str())) << saved;
  EXPECT_EQ(N(again->GetText(u"product\\version")), "1");
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::u16string key = u"product\\text" + platform::Utf8ToUtf16(std::to_string(i));
    EXPECT_EQ(std::u16string(again->GetText(key.c_str())), texts[i]) << i << "\n" << saved;
  }
  // Saved again with no change, the file must come out byte for byte the same.
  ASSERT_TRUE(again->Save());
  EXPECT_EQ(ReadFile(path), saved) << "printing is stable";

  // Texts and names that XML cannot hold are refused rather than written broken.
  const std::u16string lone = std::u16string(u"a") + char16_t(0xD800);
  EXPECT_FALSE(options_->SetText(u"product\\bad", u"a\u0001b"));
  EXPECT_FALSE(options_->SetText(u"product\\bad", lone.c_str()));
  EXPECT_FALSE(options_->SetText(u"product\\bad key", u"x"));
  EXPECT_FALSE(options_->AddNode(u"1st"));
}

TEST_F(OptionXmlTest, ClearForgetsTheDocument) {
  const std::string path = temp_.path() + "config.xml";
  WriteFile(path, "<product><version>1</version></product>");
  ASSERT_TRUE(Open(path));
  // Afterwards a key that was there reads as the same empty text as a missing one.
  options_->Clear();
  EXPECT_EQ(Text("product\\version"), "");
}

}  // namespace
