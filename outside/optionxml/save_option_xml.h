#pragma once

#include <memory>
#include <string>

#include "plug/i_save_option_xml.h"
#include "plug/plug_module.h"

class TiXmlDocument;
class TiXmlElement;

// "SaveOptionXml" over TinyXML. Files are replaced only by a complete new copy.
class SaveOptionXml : public PlugModule<I_SaveOptionXml> {
 public:
  SaveOptionXml();
  ~SaveOptionXml() override;

  void Reserved3() override {}
  bool Open(const char16_t* path) override;
  bool Save() override;
  const char16_t* GetText(const char16_t* key) override;
  bool GetInt(const char16_t* key, std::int32_t* value) override;
  void Reserved8() override {}
  bool SetInt(const char16_t* key, std::int32_t value) override;
  void Reserved10() override {}
  bool SetText(const char16_t* key, const char16_t* text) override;
  std::int32_t GetIntValue(const char16_t* key) override;
  void Reserved13() override {}
  void Reserved14() override {}
  bool FirstNode(const char16_t* nodeName) override;
  bool NextNode() override;
  void Clear() override;
  bool AddNode(const char16_t* nodeName) override;

 private:
  // The element holding `key`: a child of the current node, or the end of a "\" path.
  TiXmlElement* FindKey(const std::string& key);
  TiXmlElement* MakeKey(const std::string& key);
  TiXmlElement* TopElement(bool create);
  // The document as Save writes it.
  std::string Printed() const;

  std::unique_ptr<TiXmlDocument> document_;
  std::string path_;
  bool unreadable_ = false;  // the file at path_ exists but could not be read: never overwrite it
  TiXmlElement* current_ = nullptr;
  std::string currentName_;
  std::u16string textResult_;
};
