#pragma once

#include <cstddef>
#include <cstdint>

#include "plug/i_plug.h"

// The name under which toneplist registers its module.
constexpr const char* kRingtoneOptionName = "RingtoneOption";

constexpr std::size_t kRingtoneFieldChars = 260;  // 259 characters and the terminator

// One ringtone of a phone's list as the module hands it out. Each field is a zero-terminated
// UTF-16 text cut to 259 characters; the document itself keeps the whole texts.
#pragma pack(push, 4)
struct RingtoneEntry {
  char16_t key[kRingtoneFieldChars];   // the ringtone's file name on the phone
  char16_t name[kRingtoneFieldChars];  // its display name
  char16_t guid[kRingtoneFieldChars];  // its 16-digit id
};
#pragma pack(pop)

static_assert(sizeof(RingtoneEntry) == 1560);
static_assert(offsetof(RingtoneEntry, key) == 0);
static_assert(offsetof(RingtoneEntry, name) == 520);
static_assert(offsetof(RingtoneEntry, guid) == 1040);

// "RingtoneOption": edits a local copy of a phone's Ringtones.plist. Texts are zero-terminated
// UTF-16; every failure is a false result. Used on one thread, one caller at a time.
class I_RingtoneOption : public I_Plug {
 public:
  virtual bool SelfTest() = 0;
  // True when the file was read and holds a "Ringtones" dict; otherwise no list is open.
  virtual bool Load(const char16_t* path) = 0;
  // Writes the open list to `path`, or to the last loaded path when `path` is null. The file
  // is replaced by a complete new copy; a failed save leaves the old file.
  virtual bool Save(const char16_t* path) = 0;
  virtual std::int32_t GetCount() = 0;
  // Leaves *entry unchanged unless the index is from 0 to GetCount() - 1.
  virtual bool GetEntry(RingtoneEntry* entry, std::int32_t index) = 0;
  virtual bool Add(const char16_t* name, const char16_t* key) = 0;
  virtual bool RemoveByKey(const char16_t* key) = 0;
  virtual bool RemoveByGuid(const char16_t* guid) = 0;
  virtual bool Rename(const char16_t* name, const char16_t* guid) = 0;

 protected:
  ~I_RingtoneOption() = default;
};
