#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plug/i_ringtone_option.h"
#include "plug/plug_module.h"
#include "toneplist/guid_source.h"

class TiXmlDocument;
class TiXmlElement;

// The "RingtoneOption" module: a phone's Ringtones.plist held as a TinyXML document. Entries
// are the pairs of the "Ringtones" dict whose describing dict has both a "Name" and a "GUID"
// string; every other node stays in the document as it was read and is saved back. A binary
// list is edited in its XML form and saved back binary; one whose values the XML form cannot
// all carry is read but never saved.
class RingtoneOption : public PlugModule<I_RingtoneOption> {
 public:
  explicit RingtoneOption(GuidSource guids = SystemGuidSource());
  ~RingtoneOption() override;

  bool SelfTest() override;
  bool Load(const char16_t* path) override;
  bool Save(const char16_t* path) override;
  std::int32_t GetCount() override;
  bool GetEntry(RingtoneEntry* entry, std::int32_t index) override;
  bool Add(const char16_t* name, const char16_t* key) override;
  bool RemoveByKey(const char16_t* key) override;
  bool RemoveByGuid(const char16_t* guid) override;
  bool Rename(const char16_t* name, const char16_t* guid) override;

 private:
  struct Entry {
    std::u16string key;  // whole texts; GetEntry hands them out cut to the record's fields
    std::u16string name;
    std::u16string guid;
    TiXmlElement* keyElement;   // in document_
    TiXmlElement* dictElement;  // the describing dict after it
  };

  bool LoadFile(const std::string& path);
  std::u16string GenerateGuid() const;
  void RemoveAt(std::size_t index);
  void CloseList();

  GuidSource guids_;
  std::string path_;  // UTF-8
  std::unique_ptr<TiXmlDocument> document_;
  std::vector<Entry> entries_;
  TiXmlElement* ringtonesDict_ = nullptr;  // null while no list is open
  bool hadByteOrderMark_ = false;
  bool binary_ = false;          // read from a binary list, and written back as one
  bool binaryWritable_ = false;  // its XML form holds all of the binary list's values
};

// The factory registered as "RingtoneOption".
I_Plug* CreateRingtoneOption();
