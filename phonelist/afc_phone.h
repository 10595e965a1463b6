#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "phonelist/mobile_device_calls.h"
#include "phonelist/phone_files.h"

namespace phonelist {

// One phone reached through the mobile device functions: its session, its file service and
// its notification proxy, and the sync lock that every program changing the phone's ringtones
// takes (the sync notifications and a lock on the lock file at the top of the media partition).
// Calls are made one at a time by the owner.
class AfcPhone final : public PhoneFiles {
 public:
  AfcPhone(const MobileDeviceCalls& calls, AMDeviceRef device) : calls_(calls), device_(device) {}
  ~AfcPhone() override { Close(); }
  AfcPhone(const AfcPhone&) = delete;
  AfcPhone& operator=(const AfcPhone&) = delete;

  // Connects, checks the pairing, starts the session and the two services. False when the phone
  // cannot be served now (not paired, locked with a passcode, gone).
  bool Open();
  // Gives the lock back and ends the services and the session; later calls fail.
  void Close();
  // A value the phone gives about itself ("DeviceName", ...); empty when it gives none.
  std::string Value(const char* key);
  // The figures of AFC's device information ("FSTotalBytes", "FSFreeBytes"), and its "Model".
  bool Space(std::uint64_t* totalBytes, std::uint64_t* freeBytes);

  bool CopyFromDevice(const std::u16string& devicePath, const std::u16string& localPath) override;
  bool CopyToDevice(const std::u16string& localPath, const std::u16string& devicePath) override;
  bool FileExists(const std::u16string& devicePath) override { return GetFileSize(devicePath) >= 0; }
  std::int32_t GetFileSize(const std::u16string& devicePath) override;
  bool MakeDirectory(const std::u16string& devicePath) override;
  bool RemovePath(const std::u16string& devicePath) override;
  bool DirectoryExists(const std::u16string& devicePath) override;
  bool ListFolder(const std::u16string& deviceFolder, std::set<std::u16string>* names) override;
  bool BeginSync() override;
  bool EndSync() override;

 private:
  bool Remove(const std::string& devicePath);
  bool SwapIn(const std::string& partial, const std::string& target);
  std::int32_t Post(const char* name);

  const MobileDeviceCalls& calls_;
  AMDeviceRef device_;
  bool connected_ = false;
  AFCConnection* afc_ = nullptr;
  AMDServiceConnection* proxy_ = nullptr;
  AFCFileRef lockFile_ = 0;
};

}  // namespace phonelist
