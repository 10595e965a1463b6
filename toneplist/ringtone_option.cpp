#include "toneplist/ringtone_option.h"

#include <sys/stat.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <unordered_set>

#include "platform/product_log.h"
#include "platform/replace_file.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "toneplist/binary_plist.h"
#include "toneplist/plist_fidelity.h"
#include "toneplist/plist_printer.h"

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
// A phone's list is a few hundred bytes per ringtone; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 64u << 20;
// A property list nests a handful of levels; the parser's recursion must stay shallow.
constexpr int kMaxNesting = 256;
// Its elements carry an attribute or two; TinyXML's check of each against the others is
// quadratic.
constexpr int kMaxAttributes = 64;
constexpr const char* kGuidFormat = "%016d";
// A binary list spells out a shared value at every reference to it. A phone's list holds about
// a dozen values per ringtone: this is room for some 20,000 ringtones, and bounds what a hostile
// list makes libplist allocate.
constexpr std::size_t kMaxBinaryValues = 1u << 18;

// TinyXML condenses white space inside texts unless told otherwise. The switch is global in
// TinyXML, but this module links its own private copy of it, so no other user of TinyXML in
// the process sees the change; the guard restores it all the same.
class WhiteSpaceKept {
 public:
  WhiteSpaceKept() : previous_(TiXmlBase::IsWhiteSpaceCondensed()) {
    TiXmlBase::SetCondenseWhiteSpace(false);
  }
  ~WhiteSpaceKept() { TiXmlBase::SetCondenseWhiteSpace(previous_); }
  WhiteSpaceKept(const WhiteSpaceKept&) = delete;
  WhiteSpaceKept& operator=(const WhiteSpaceKept&) = delete;

 private:
  bool previous_;
};

std::string TextOf(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

// A declaration value decodes its references: one to a control character has no form in
// the file that is saved.
bool DeclarationsWritable(const TiXmlDocument& document) {
  for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
    const TiXmlDeclaration* declaration = node->ToDeclaration();
    if (declaration &&
        !(platform::IsXmlText(declaration->Version()) && platform::IsXmlText(declaration->Encoding()) &&
          platform::IsXmlText(declaration->Standalone())))
      return false;
  }
  return true;
}

bool HasText(const TiXmlElement* element, const char* text) {
  const char* own = element->GetText();
  return own && std::strcmp(own, text) == 0;
}

bool IsElement(const TiXmlElement* element, const char* name) {
  return element && element->ValueStr() == name;
}

// Copies a text into a record field, cut to the field but never inside a surrogate pair.
template <std::size_t N>
void CopyCut(char16_t (&field)[N], const std::u16string& text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::memcpy(field, text.data(), n * sizeof(char16_t));
  field[n] = u'\0';
}

// Reads a whole regular file; false when it cannot be read or is too large to be a list.
bool ReadWholeFile(const std::string& path, std::string* content) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content->assign(static_cast<std::size_t>(info.st_size), '\0');
  in.read(content->data(), static_cast<std::streamsize>(content->size()));
  if (in.gcount() != static_cast<std::streamsize>(content->size())) return false;
  return in.peek() == std::ifstream::traits_type::eof();  // it did not grow while read
}

// TinyXML's own file load turns CR LF and lone CR into LF before parsing.
void NormalizeLineEnds(std::string* text) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < text->size(); ++i) {
    char c = (*text)[i];
    if (c == '\r') {
      c = '\n';
      if (i + 1 < text->size() && (*text)[i + 1] == '\n') ++i;
    }
    (*text)[out++] = c;
  }
  text->resize(out);
}

TiXmlElement* NewTextElement(const char* name, const std::string& text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text.c_str()));
  return element;
}

// Converts a text that the list can hold and give back unchanged to any reader: UTF-16 with
// no lone surrogate, no control character that XML 1.0 has no form for, and not white space
// alone, which TinyXML drops.
bool Writable(const std::u16string& wide, std::string* narrow) {
  *narrow = platform::Utf16ToUtf8(wide);
  return platform::IsXmlText(*narrow) && narrow->find_first_not_of(" \t\n\r") != std::string::npos &&
         platform::Utf8ToUtf16(*narrow) == wide;
}

// True when the children of `dict` are pairs of a key and a value. A key without a value
// would pair with the next orphan value as soon as an entry before it is removed, and
// other readers do not take such a dict at all.
bool InPairs(const TiXmlElement* dict) {
  bool wantKey = true;
  for (const TiXmlElement* child = dict->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (IsElement(child, "key") != wantKey) return false;
    wantKey = !wantKey;
  }
  return wantKey;
}

// The pair of `dict` that Load reads for `name`: the first key with that text whose value is
// a string.
TiXmlElement* StringValueOf(TiXmlElement* dict, const char* name) {
  for (TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
    if (!HasText(key, name)) continue;
    TiXmlElement* value = key->NextSiblingElement();
    if (IsElement(value, "string")) return value;
  }
  return nullptr;
}

}  // namespace

RingtoneOption::RingtoneOption(GuidSource guids)
    : guids_(std::move(guids)), document_(std::make_unique<TiXmlDocument>()) {}

RingtoneOption::~RingtoneOption() = default;

void RingtoneOption::CloseList() {
  entries_.clear();
  ringtonesDict_ = nullptr;
  hadByteOrderMark_ = false;
  binary_ = false;
  binaryWritable_ = false;
  document_->Clear();
}

bool RingtoneOption::Load(const char16_t* path) {
  try {
    CloseList();
    path_ = platform::Utf16ToUtf8(path);
    if (path_.empty()) return false;
    if (LoadFile(path_)) return true;
    CloseList();
  } catch (...) {
    CloseList();
  }
  return false;
}

bool RingtoneOption::LoadFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  std::string binary;  // the list as read, when it is binary
  if (IsBinaryPlist(text)) {
    std::string xml;
    if (!BinaryPlistToXml(text, kMaxNesting, kMaxBinaryValues, &xml)) return false;
    binary.swap(text);
    text.swap(xml);
  } else if (text.starts_with(kByteOrderMark)) {
    hadByteOrderMark_ = true;
    text.erase(0, 3);
  }
  if (!platform::IsXmlText(text)) return false;
  // Texts are compared with the file as it stands: a reader that keeps a carriage return
  // inside a name would read it back as the line feed that it becomes here.
  const std::string asRead = text;
  NormalizeLineEnds(&text);
  if (!platform::XmlShapeWithin(text, kMaxNesting, kMaxAttributes)) return false;
  {
    WhiteSpaceKept keep;
    // No tab size: TinyXML then skips its count of rows and columns, which nothing here reads.
    document_->SetTabSize(0);
    document_->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  }
  if (document_->Error() || !PrintsFaithfully(asRead, *document_) || !DeclarationsWritable(*document_))
    return false;

  TiXmlElement* plist = document_->FirstChildElement("plist");
  TiXmlElement* top = plist ? plist->FirstChildElement("dict") : nullptr;
  TiXmlElement* first = top ? top->FirstChildElement("key") : nullptr;
  if (!first || !HasText(first, "Ringtones")) return false;
  TiXmlElement* ringtones = first->NextSiblingElement();
  if (!IsElement(ringtones, "dict") || !InPairs(ringtones)) return false;

  for (TiXmlElement* key = ringtones->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
    TiXmlElement* dict = key->NextSiblingElement();
    if (!dict) break;
    if (!IsElement(dict, "dict")) continue;
    // An entry needs one "Name" and one "GUID" string; a repeated pair does not stand in for
    // the missing one.
    const TiXmlElement* name = nullptr;
    const TiXmlElement* guid = nullptr;
    for (TiXmlElement* k = dict->FirstChildElement("key"); k && !(name && guid);
         k = k->NextSiblingElement("key")) {
      TiXmlElement* value = k->NextSiblingElement();
      if (!IsElement(value, "string")) continue;
      if (!name && HasText(k, "Name"))
        name = value;
      else if (!guid && HasText(k, "GUID"))
        guid = value;
    }
    if (!name || !guid) continue;
    entries_.push_back({platform::Utf8ToUtf16(TextOf(key)), platform::Utf8ToUtf16(TextOf(name)),
                        platform::Utf8ToUtf16(TextOf(guid)), key, dict});
  }
  ringtonesDict_ = ringtones;
  if (!binary.empty()) {
    binary_ = true;
    // What Save would write, read back by libplist, must hold every value of the binary list.
    PlistPrinter printer;
    document_->Accept(&printer);
    binaryWritable_ = SamePlistValues(binary, kMaxNesting, kMaxBinaryValues, printer.Str());
    if (!binaryWritable_)
      platform::ProductLog("Ringtone list: " + path +
                           " is binary and holds values that its XML form cannot carry (such as a "
                           "fraction of a second or a unique id); it is read, never written back");
  }
  return true;
}

bool RingtoneOption::Save(const char16_t* path) {
  try {
    // Without an open list there is nothing to write: an empty or half-read document must
    // never replace a phone's list.
    if (!ringtonesDict_) return false;
    std::string target = path ? platform::Utf16ToUtf8(path) : path_;
    if (target.empty()) return false;
    PlistPrinter printer;
    printer.Reserve(64 * 1024 + entries_.size() * 256);
    document_->Accept(&printer);
    if (!platform::IsXmlText(printer.Str())) return false;  // a list that would not load again
    if (binary_) {
      std::string content;
      if (!binaryWritable_ || !XmlPlistToBinary(printer.Str(), &content)) return false;
      return platform::ReplaceFileContent(target, content);
    }
    if (!hadByteOrderMark_) return platform::ReplaceFileContent(target, printer.Str());
    std::string content = kByteOrderMark;
    content += printer.Str();
    return platform::ReplaceFileContent(target, content);
  } catch (...) {
    return false;
  }
}

std::int32_t RingtoneOption::GetCount() { return static_cast<std::int32_t>(entries_.size()); }

bool RingtoneOption::GetEntry(RingtoneEntry* entry, std::int32_t index) {
  if (!entry || index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
  const Entry& source = entries_[static_cast<std::size_t>(index)];
  CopyCut(entry->key, source.key);
  CopyCut(entry->name, source.name);
  CopyCut(entry->guid, source.guid);
  return true;
}

std::u16string RingtoneOption::GenerateGuid() const {
  std::unordered_set<std::u16string> taken;
  for (const Entry& entry : entries_) taken.insert(entry.guid);
  const std::int64_t seconds = guids_.clockSeconds ? guids_.clockSeconds() : 0;
  const std::int32_t r = guids_.firstRandom ? guids_.firstRandom(static_cast<std::uint32_t>(seconds)) : 0;
  // Candidates r + 1, r + 2, ... stay within the non-negative 32-bit range by wrapping to 0;
  // fewer ids are taken than there are candidates, so the search ends.
  constexpr std::int64_t kRange = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t candidate = (std::int64_t{r} % kRange + kRange) % kRange;
  for (;;) {
    candidate = (candidate + 1) % kRange;
    char text[32];
    std::snprintf(text, sizeof text, kGuidFormat, static_cast<std::int32_t>(candidate));
    std::u16string guid = platform::Utf8ToUtf16(text);
    if (!taken.count(guid)) return guid;
  }
}

bool RingtoneOption::Add(const char16_t* name, const char16_t* key) {
  try {
    if (!ringtonesDict_ || !name || !*name || !key || !*key) return false;
    std::u16string wideName = name;
    std::u16string wideKey = key;
    std::string narrowName, narrowKey;
    if (!Writable(wideName, &narrowName) || !Writable(wideKey, &narrowKey)) return false;
    std::u16string guid = GenerateGuid();
    auto keyElement = std::unique_ptr<TiXmlElement>(NewTextElement("key", narrowKey));
    auto dict = std::make_unique<TiXmlElement>("dict");
    dict->LinkEndChild(NewTextElement("key", "GUID"));
    dict->LinkEndChild(NewTextElement("string", platform::Utf16ToUtf8(guid)));
    dict->LinkEndChild(NewTextElement("key", "Name"));
    dict->LinkEndChild(NewTextElement("string", narrowName));
    entries_.reserve(entries_.size() + 1);  // nothing below can fail once linked
    TiXmlElement* linkedKey = ringtonesDict_->LinkEndChild(keyElement.release())->ToElement();
    TiXmlElement* linkedDict = ringtonesDict_->LinkEndChild(dict.release())->ToElement();
    entries_.push_back({std::move(wideKey), std::move(wideName), std::move(guid), linkedKey, linkedDict});
    return true;
  } catch (...) {
    return false;
  }
}

void RingtoneOption::RemoveAt(std::size_t index) {
  Entry& entry = entries_[index];
  ringtonesDict_->RemoveChild(entry.dictElement);
  ringtonesDict_->RemoveChild(entry.keyElement);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool RingtoneOption::RemoveByKey(const char16_t* key) {
  try {
    if (!ringtonesDict_ || !key) return false;
    const std::string wanted = platform::Utf16ToUtf8(key);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (TextOf(entries_[i].keyElement) != wanted) continue;
      RemoveAt(i);
      return true;
    }
  } catch (...) {
  }
  return false;
}

bool RingtoneOption::RemoveByGuid(const char16_t* guid) {
  if (!ringtonesDict_ || !guid) return false;
  const std::u16string_view wanted = guid;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].guid != wanted) continue;
    RemoveAt(i);
    return true;
  }
  return false;
}

bool RingtoneOption::Rename(const char16_t* name, const char16_t* guid) {
  try {
    // An empty name would leave the entry without a text to rename next time.
    if (!ringtonesDict_ || !name || !*name || !guid) return false;
    const std::u16string_view wanted = guid;
    for (Entry& entry : entries_) {
      if (entry.guid != wanted) continue;
      TiXmlElement* value = StringValueOf(entry.dictElement, "Name");
      TiXmlNode* text = value ? value->FirstChild() : nullptr;
      if (!text || !text->ToText()) return false;
      std::u16string wideName = name;
      std::string narrow;
      if (!Writable(wideName, &narrow)) return false;
      text->SetValue(narrow.c_str());
      text->ToText()->SetCDATA(false);  // the new name may hold "]]>"
      entry.name = std::move(wideName);
      return true;
    }
  } catch (...) {
  }
  return false;
}

bool RingtoneOption::SelfTest() {
  try {
    platform::TempFolder scratch("toneplist");
    if (scratch.path().empty()) return false;
    const std::string file = scratch.path() + "Ringtones.plist";
    if (!platform::ReplaceFileContent(file,
                                      "<plist version=\"1.0\">\n    <dict>\n        <key>Ringtones</key>\n"
                                      "        <dict />\n    </dict>\n</plist>\n"))
      return false;
    const std::u16string path = platform::Utf8ToUtf16(file);
    RingtoneOption list(guids_);
    RingtoneEntry entry{};
    bool ok = list.Load(path.c_str()) && list.GetCount() == 0 && list.Add(u"Self test", u"SELF.m4r") &&
              list.GetEntry(&entry, 0) && list.Rename(u"Renamed", entry.guid) && list.Save(nullptr);
    ok = ok && list.Load(path.c_str()) && list.GetCount() == 1 && list.GetEntry(&entry, 0) &&
         std::u16string(entry.name) == u"Renamed" && list.RemoveByGuid(entry.guid) && list.GetCount() == 0 &&
         !list.RemoveByKey(u"SELF.m4r") && list.Save(nullptr) && list.Load(path.c_str()) &&
         list.GetCount() == 0;
    return ok;
  } catch (...) {
    return false;
  }
}

I_Plug* CreateRingtoneOption() { return new (std::nothrow) RingtoneOption(); }
