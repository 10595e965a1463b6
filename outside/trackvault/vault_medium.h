#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/trackvault/event_hub.h"
#include "outside/trackvault/phone_device.h"
#include "outside/trackvault/phone_watch.h"
#include "outside/trackvault/vault_device.h"
#include "platform/mount_watcher.h"
#include "plug/track_vault.h"

namespace trackvault {

// Where devices are looked for.
struct MediumOptions {
  std::string mountTable = "/proc/self/mounts";  // empty: mounts are not looked at
  bool watchMounts = true;                       // rescan on every change of the mount table
  bool watchPhones = true;                       // list the phones attached over USB
};

// Registry key and value naming further folders that hold iPods (";" between them), and the
// environment variable doing the same (":" between them), for iPods mounted elsewhere.
inline constexpr const char* kFoldersKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvana Studio\\TrackVault";
inline constexpr const char* kFoldersValue = "Folders";
inline constexpr const char* kFoldersVariable = "TRACKVAULT_FOLDERS";

// The connected devices: the iPods first, then the phones. A device found gets events 0 and then 1; a device
// gone gets 2, leaves the list, gets 3, and stays allocated (answering failures) until the medium goes,
// because the caller may still hold it.
class VaultMedium final : public IPodMedium {
 public:
  explicit VaultMedium(MediumOptions options = {});
  ~VaultMedium();
  VaultMedium(const VaultMedium&) = delete;
  VaultMedium& operator=(const VaultMedium&) = delete;

  // Lists the devices now present; with watching on, starts the watcher thread after.
  void Start();
  // Compares what is present with the list, raising the events of the differences.
  void Rescan();

  void AddListener(IPodListener2* listener) override { listeners_.Add(listener); }
  void RemoveListener(IPodListener2* listener) override { listeners_.Remove(listener); }
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  void Reserved7() override {}
  std::uint32_t GetDeviceCount() override;
  void Reserved9() override {}
  IPodDevice* GetDevice(std::uint32_t index) override;
  // What a listed phone has to tell the user, once; empty for any other device. Without a
  // device: what the medium itself has to tell (the phones' USB service is not running), once.
  std::u16string TakeDeviceMessage(IPodDevice* device);

 private:
  struct Candidate {
    std::string root;  // real path with a trailing "/"
    std::string fsType;
  };
  std::vector<Candidate> FindCandidates() const;

  // The folders the setting and the environment name, in that order.
  static std::vector<std::string> NamedFolders();

  const MediumOptions options_;
  ListenerSet listeners_;
  std::mutex scanMutex_;  // one rescan at a time
  std::mutex mutex_;      // guards devices_ and retired_
  std::vector<std::unique_ptr<VaultDevice>> devices_;
  std::vector<std::unique_ptr<VaultDevice>> retired_;
  std::vector<std::unique_ptr<PhoneDevice>> phones_;
  std::vector<std::unique_ptr<PhoneDevice>> retiredPhones_;
  platform::MountWatcher watcher_;
  // Last, so that it goes first: no phone arrives at a medium that is going.
  std::unique_ptr<PhoneWatch> phoneWatch_;
};

}  // namespace trackvault
