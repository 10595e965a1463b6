#pragma once

#include <cstdint>

#include "plug/i_plug.h"

// "SaveOptionXml": options and records in XML files. Texts are zero-terminated UTF-16.
//
// Layout of the files: keys are elements whose text is the value.
//  - Before any node is selected, a key names a path from the top with "\" between its
//    parts: "product\version" is the text of <version> inside the top element <product>
//    (or inside a <product> child of the top element).
//  - Nodes are the children of the top element: FirstNode("Profile") selects the first
//    <Profile> child, NextNode the following one of the same name, AddNode appends one
//    (a top element <Options> is made when the document has none). After that, keys are
//    plain names of child elements of the current node.
class I_SaveOptionXml : public I_Plug {
 public:
  virtual void Reserved3() = 0;
  // True when the file was read. Save then writes to this path, also when the file did not
  // exist yet; when the file exists but could not be read, Save refuses and leaves it.
  virtual bool Open(const char16_t* path) = 0;
  virtual bool Save() = 0;
  // Owned by the module, valid until the next call; never null, "" for a missing key.
  virtual const char16_t* GetText(const char16_t* key) = 0;
  // Leaves *value unchanged when the key is missing or not a number.
  virtual bool GetInt(const char16_t* key, std::int32_t* value) = 0;
  virtual void Reserved8() = 0;
  virtual bool SetInt(const char16_t* key, std::int32_t value) = 0;
  virtual void Reserved10() = 0;
  virtual bool SetText(const char16_t* key, const char16_t* text) = 0;
  // 0 for a missing key.
  virtual std::int32_t GetIntValue(const char16_t* key) = 0;
  virtual void Reserved13() = 0;
  virtual void Reserved14() = 0;
  virtual bool FirstNode(const char16_t* nodeName) = 0;
  virtual bool NextNode() = 0;
  virtual void Clear() = 0;
  virtual bool AddNode(const char16_t* nodeName) = 0;

 protected:
  ~I_SaveOptionXml() = default;
};
