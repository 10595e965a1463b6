#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace phonelist {

// The calls on one phone's media partition that a change of its ringtones makes. Device paths
// are absolute, with "/" separators. Each program adapts its own connection: Tone Forge its
// handset phone, TrackVault its AFC connection. A copy to the device goes to path + ".partial"
// first and takes the target's place by a rename; where the target must move aside for it, it
// is named path + ".replaced" until the swap is done.
class PhoneFiles {
 public:
  virtual ~PhoneFiles() = default;
  virtual bool CopyFromDevice(const std::u16string& devicePath, const std::u16string& localPath) = 0;
  virtual bool CopyToDevice(const std::u16string& localPath, const std::u16string& devicePath) = 0;
  virtual bool FileExists(const std::u16string& devicePath) = 0;
  // The size in bytes; -1 when the path cannot be queried, -2 when it has no size.
  virtual std::int32_t GetFileSize(const std::u16string& devicePath) = 0;
  virtual bool MakeDirectory(const std::u16string& devicePath) = 0;
  // True also when the path was not there.
  virtual bool RemovePath(const std::u16string& devicePath) = 0;
  virtual bool DirectoryExists(const std::u16string& devicePath) = 0;
  // The names in a folder; false when it cannot be listed.
  virtual bool ListFolder(const std::u16string& deviceFolder, std::set<std::u16string>* names) = 0;
  // The phone's sync lock: the notifications of a sync and a lock on the lock file at the top of
  // the media partition, the same for every program that changes the phone.
  virtual bool BeginSync() = 0;
  virtual bool EndSync() = 0;
};

}  // namespace phonelist
