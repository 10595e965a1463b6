#include "outside/optionxml/save_option_xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/replace_file.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "plug/plug_registry.h"

namespace {

constexpr const char* kDefaultTopElement = "Options";
// Option and profile files are a few kilobytes and nest a few levels; TinyXML parses, prints
// and frees elements recursively and compares each attribute with all earlier ones of its
// element, so anything far beyond that is refused before it is parsed.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxNesting = 256;
constexpr int kMaxAttributes = 64;
constexpr const char* kIndent = "    ";

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// TinyXML reads texts with white space condensed: a space that starts or ends a text or
// follows another white space character is written as a reference, which the reader keeps.
void EscapeText(const std::string& text, std::string* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' && (i == 0 || i + 1 == text.size() || IsBlankChar(text[i - 1])))
      *out += "&#x20;";
    else
      platform::XmlEscape(std::string_view(&c, 1), out);
  }
}

// Prints a document in TinyXML's layout (one node per line, four spaces per level, an
// element holding one text on one line), but with everything escaped: TinyXML's printer
// writes declaration values as they stand and passes a decoded "&#x" through, so a value
// holding a quote, "&" or such a text would no longer read back.
class OptionPrinter : public TiXmlVisitor {
 public:
  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attribute) override {
    Indent();
    buffer_ += '<';
    buffer_ += element.ValueStr();
    for (; attribute; attribute = attribute->Next()) {
      buffer_ += ' ';
      buffer_ += attribute->NameTStr();
      buffer_ += "=\"";
      platform::XmlEscape(attribute->ValueStr(), &buffer_);
      buffer_ += '"';
    }
    const TiXmlNode* first = element.FirstChild();
    if (!first) {
      buffer_ += " />\n";
    } else if (first == element.LastChild() && first->ToText() && !first->ToText()->CDATA()) {
      buffer_ += '>';
      simpleText_ = true;
    } else {
      buffer_ += ">\n";
    }
    ++depth_;
    return true;
  }
  bool VisitExit(const TiXmlElement& element) override {
    --depth_;
    if (!element.FirstChild()) return true;
    if (simpleText_)
      simpleText_ = false;
    else
      Indent();
    buffer_ += "</";
    buffer_ += element.ValueStr();
    buffer_ += ">\n";
    return true;
  }
  bool Visit(const TiXmlDeclaration& declaration) override {
    Indent();
    buffer_ += "<?xml ";
    const std::pair<const char*, const char*> fields[] = {{"version", declaration.Version()},
                                                          {"encoding", declaration.Encoding()},
                                                          {"standalone", declaration.Standalone()}};
    for (const auto& [name, value] : fields) {
      if (!value || !*value) continue;
      buffer_ += name;
      buffer_ += "=\"";
      platform::XmlEscape(value, &buffer_);
      buffer_ += "\" ";
    }
    buffer_ += "?>\n";
    return true;
  }
  bool Visit(const TiXmlText& text) override {
    if (text.CDATA()) {
      Indent();
      buffer_ += "<![CDATA[" + text.ValueStr() + "]]>\n";
    } else if (simpleText_) {
      EscapeText(text.ValueStr(), &buffer_);
    } else {
      Indent();
      EscapeText(text.ValueStr(), &buffer_);
      buffer_ += '\n';
    }
    return true;
  }
  bool Visit(const TiXmlComment& comment) override {
    Indent();
    buffer_ += "<!--" + comment.ValueStr() + "-->\n";
    return true;
  }
  bool Visit(const TiXmlUnknown& unknown) override {
    Indent();
    buffer_ += "<" + unknown.ValueStr() + ">\n";
    return true;
  }
  const std::string& Str() const { return buffer_; }

 private:
  void Indent() {
    for (int i = 0; i < depth_; ++i) buffer_ += kIndent;
  }
  std::string buffer_;
  int depth_ = 0;
  bool simpleText_ = false;  // inside an element whose only child is a text
};

// True when every text and attribute value below `node` can be written back: a character
// reference may decode to a control character that XML 1.0 has no form for.
bool HoldsXmlTexts(const TiXmlNode* node) {
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (const TiXmlText* text = child->ToText()) {
      if (!platform::IsXmlText(text->ValueStr())) return false;
    } else if (const TiXmlElement* element = child->ToElement()) {
      for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!platform::IsXmlText(a->ValueStr())) return false;
      }
      if (!HoldsXmlTexts(element)) return false;
    } else if (const TiXmlDeclaration* declaration = child->ToDeclaration()) {
      if (!platform::IsXmlText(declaration->Version()) || !platform::IsXmlText(declaration->Encoding()) ||
          !platform::IsXmlText(declaration->Standalone()))
        return false;
    }
  }
  return true;
}

// An element name as TinyXML reads it back: keys and node names become element names.
bool IsElementName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    if (!letter && (i == 0 || !other)) return false;
  }
  return true;
}

std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : key) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

TiXmlElement* ChildOrMake(TiXmlNode* parent, const std::string& name) {
  if (!IsElementName(name)) return nullptr;
  if (TiXmlElement* child = parent->FirstChildElement(name.c_str())) return child;
  return parent->InsertEndChild(TiXmlElement(name.c_str()))->ToElement();
}

// Parses `text` into `document` (a scratch one when null) unless it would be unsafe to: a NUL
// would end the text for the parser and lose the rest on the next save; a text that is not
// UTF-8 would let TinyXML read past its end; a deep or wide one would exhaust the stack or
// take minutes.
bool ParseSafely(const std::string& text, TiXmlDocument* document) {
  if (text.size() > kMaxFileBytes || !platform::IsXmlText(text) ||
      !platform::XmlShapeWithin(text, kMaxNesting, kMaxAttributes))
    return false;
  TiXmlDocument scratch;
  if (!document) document = &scratch;
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !document->Error();
}

bool MakeParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

SaveOptionXml::SaveOptionXml() : document_(std::make_unique<TiXmlDocument>()) {}
SaveOptionXml::~SaveOptionXml() = default;

bool SaveOptionXml::Open(const char16_t* path) {
  Clear();
  path_ = platform::Utf16ToUtf8(path);
  unreadable_ = false;
  if (path_.empty()) return false;
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) {
    unreadable_ = errno != ENOENT;  // a missing file is simply created by Save
    return false;
  }
  if (!S_ISREG(info.st_mode) || static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
    unreadable_ = true;
    return false;
  }
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in) {
    unreadable_ = true;
    return false;
  }
  const std::string text = content.str();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;  // empty: nothing to keep
  // What this prints must open again, or the next save would leave a file that no longer
  // opens: a damaged declaration, for one, reads as other nodes once written out.
  if (!ParseSafely(text, document_.get()) || !HoldsXmlTexts(document_.get()) ||
      !ParseSafely(Printed(), nullptr)) {
    unreadable_ = true;
    document_->Clear();
    return false;
  }
  return true;
}

std::string SaveOptionXml::Printed() const {
  OptionPrinter printer;
  if (!document_->FirstChild() || !document_->FirstChild()->ToDeclaration()) {
    TiXmlDocument withDeclaration;
    withDeclaration.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    for (const TiXmlNode* node = document_->FirstChild(); node; node = node->NextSibling())
      withDeclaration.InsertEndChild(*node);
    withDeclaration.Accept(&printer);
  } else {
    document_->Accept(&printer);
  }
  return printer.Str();
}

bool SaveOptionXml::Save() {
  if (path_.empty() || unreadable_) return false;
  const std::string text = Printed();
  // The file is replaced only by a text that opens again.
  if (!ParseSafely(text, nullptr)) return false;
  return MakeParentFolders(path_) && platform::ReplaceFileContent(path_, text);
}

TiXmlElement* SaveOptionXml::TopElement(bool create) {
  if (TiXmlElement* top = document_->RootElement()) return top;
  if (!create) return nullptr;
  return document_->InsertEndChild(TiXmlElement(kDefaultTopElement))->ToElement();
}

TiXmlElement* SaveOptionXml::FindKey(const std::string& key) {
  if (current_) return current_->FirstChildElement(key.c_str());
  std::vector<std::string> parts = SplitKey(key);
  if (parts.empty()) return nullptr;
  TiXmlElement* top = TopElement(false);
  if (!top) return nullptr;
  TiXmlElement* element = (top->ValueStr() == parts[0]) ? top : top->FirstChildElement(parts[0].c_str());
  for (std::size_t i = 1; element && i < parts.size(); ++i)
    element = element->FirstChildElement(parts[i].c_str());
  return element;
}

TiXmlElement* SaveOptionXml::MakeKey(const std::string& key) {
  if (current_) return ChildOrMake(current_, key);
  std::vector<std::string> parts = SplitKey(key);
  if (parts.empty()) return nullptr;
  TiXmlElement* top = document_->RootElement();
  TiXmlElement* element = nullptr;
  if (!top) {
    if (!IsElementName(parts[0])) return nullptr;
    element = document_->InsertEndChild(TiXmlElement(parts[0].c_str()))->ToElement();
  } else if (top->ValueStr() == parts[0]) {
    element = top;
  } else {
    element = ChildOrMake(top, parts[0]);
  }
  for (std::size_t i = 1; element && i < parts.size(); ++i) element = ChildOrMake(element, parts[i]);
  return element;
}

const char16_t* SaveOptionXml::GetText(const char16_t* key) {
  textResult_.clear();
  if (TiXmlElement* element = FindKey(platform::Utf16ToUtf8(key))) {
    if (const char* text = element->GetText()) textResult_ = platform::Utf8ToUtf16(text);
  }
  return textResult_.c_str();
}

bool SaveOptionXml::GetInt(const char16_t* key, std::int32_t* value) {
  TiXmlElement* element = FindKey(platform::Utf16ToUtf8(key));
  const char* text = element ? element->GetText() : nullptr;
  if (!text || !value) return false;
  errno = 0;
  char* end = nullptr;
  long long number = std::strtoll(text, &end, 10);
  while (end && (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t')) ++end;
  if (end == text || (end && *end) || errno != 0 || number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<std::int32_t>(number);
  return true;
}

std::int32_t SaveOptionXml::GetIntValue(const char16_t* key) {
  std::int32_t value = 0;
  GetInt(key, &value);
  return value;
}

bool SaveOptionXml::SetText(const char16_t* key, const char16_t* text) {
  TiXmlElement* element = MakeKey(platform::Utf16ToUtf8(key));
  if (!element) return false;
  const std::string value = platform::Utf16ToUtf8(text);
  // XML 1.0 has no form for most control characters; a lone surrogate would change.
  if (!platform::IsXmlText(value) || platform::Utf8ToUtf16(value) != std::u16string_view(text ? text : u""))
    return false;
  element->Clear();
  if (!value.empty()) element->InsertEndChild(TiXmlText(value.c_str()));
  return true;
}

bool SaveOptionXml::SetInt(const char16_t* key, std::int32_t value) {
  return SetText(key, platform::Utf8ToUtf16(std::to_string(value)).c_str());
}

bool SaveOptionXml::FirstNode(const char16_t* nodeName) {
  currentName_ = platform::Utf16ToUtf8(nodeName);
  TiXmlElement* top = TopElement(false);
  current_ = top ? top->FirstChildElement(currentName_.c_str()) : nullptr;
  return current_ != nullptr;
}

bool SaveOptionXml::NextNode() {
  if (!current_) return false;
  TiXmlElement* next = current_->NextSiblingElement(currentName_.c_str());
  if (!next) return false;
  current_ = next;
  return true;
}

void SaveOptionXml::Clear() {
  document_->Clear();
  current_ = nullptr;
  currentName_.clear();
}

bool SaveOptionXml::AddNode(const char16_t* nodeName) {
  currentName_ = platform::Utf16ToUtf8(nodeName);
  if (!IsElementName(currentName_)) return false;
  current_ = TopElement(true)->InsertEndChild(TiXmlElement(currentName_.c_str()))->ToElement();
  return current_ != nullptr;
}

namespace {
I_Plug* CreateSaveOptionXml() { return new SaveOptionXml; }
Plug::AutoReg registrar("SaveOptionXml", CreateSaveOptionXml);
}  // namespace
