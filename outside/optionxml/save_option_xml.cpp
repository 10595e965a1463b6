#include "outside/optionxml/save_option_xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/replace_file.h"
#include "platform/text.h"
#include "plug/plug_registry.h"

namespace {

constexpr const char* kDefaultTopElement = "Options";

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
  if (TiXmlElement* child = parent->FirstChildElement(name.c_str())) return child;
  return parent->InsertEndChild(TiXmlElement(name.c_str()))->ToElement();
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
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  if (!in || !S_ISREG(info.st_mode)) {
    unreadable_ = true;
    return false;
  }
  const std::string text = content.str();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;  // empty: nothing to keep
  document_->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document_->Error()) {
    unreadable_ = true;
    document_->Clear();
    return false;
  }
  return true;
}

bool SaveOptionXml::Save() {
  if (path_.empty() || unreadable_) return false;
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  if (!document_->FirstChild() || !document_->FirstChild()->ToDeclaration()) {
    TiXmlDocument withDeclaration;
    withDeclaration.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    for (const TiXmlNode* node = document_->FirstChild(); node; node = node->NextSibling())
      withDeclaration.InsertEndChild(*node);
    withDeclaration.Accept(&printer);
  } else {
    document_->Accept(&printer);
  }
  return MakeParentFolders(path_) && platform::ReplaceFileContent(path_, printer.Str());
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
  element->Clear();
  std::string value = platform::Utf16ToUtf8(text);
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
  if (currentName_.empty()) return false;
  current_ = TopElement(true)->InsertEndChild(TiXmlElement(currentName_.c_str()))->ToElement();
  return current_ != nullptr;
}

namespace {
I_Plug* CreateSaveOptionXml() { return new SaveOptionXml; }
Plug::AutoReg registrar("SaveOptionXml", CreateSaveOptionXml);
}  // namespace
