#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "outside/mobiledevice/device_backend.h"

namespace mobiledevice {

// A simulated phone: a folder of this machine stands for its media partition. Device paths
// are resolved inside that folder and never reach outside it: ".." above the top and
// symbolic links are refused.
class SimulatedDevice : public DeviceBackend, public std::enable_shared_from_this<SimulatedDevice> {
 public:
  explicit SimulatedDevice(std::string mediaFolder);
  ~SimulatedDevice() override;

  std::int32_t Connect() override;
  bool IsPaired() override;
  std::int32_t ValidatePairing() override;
  std::int32_t StartSession() override;
  std::int32_t StartService(const std::string& name, std::unique_ptr<ServiceChannel>* service) override;
  void Disconnect() override;
  std::int32_t CopyValue(const std::string& key, std::string* value) override;
  void SetValue(const std::string& key, const std::string& value);
  std::optional<std::int32_t> Fault(const std::string& call) override;

  void SetAttached(bool attached);
  void SetSpace(std::uint64_t totalBytes, std::uint64_t freeBytes);
  // True when an attached phone became paired: the pairing is then announced.
  bool SetPaired(bool paired);
  void SetFault(const std::string& call, std::int32_t skip, std::int32_t count, std::int32_t result);
  void SetFaultAtCall(std::int32_t skip, std::int32_t count, std::int32_t result);
  // The next call named `call` throws an exception carrying `what` from inside the library.
  void SetThrow(const std::string& call, const std::string& what);
  // The phone is unplugged at the call made after `skip` further calls; negative: never.
  void SetUnplugAtCall(std::int32_t skip);
  // True once, at the call that unplugs the phone.
  bool TakeUnplug();
  void ClearFaults();
  std::int32_t CallCount(const std::string& call);
  std::int32_t TotalCallCount();
  void ClearCallCounts();
  std::int32_t OpenFileCount();
  std::int32_t OpenConnectionCount();
  bool IsConnected();
  std::string NotificationLog();
  void ClearNotificationLog();

  // Used by the channels of this device.
  std::int32_t Resolve(const std::string& devicePath, std::string* hostPath) const;
  bool Usable(std::uint64_t generation);
  void GetSpace(std::uint64_t* totalBytes, std::uint64_t* freeBytes);
  void AddConnection(int delta);
  void AddOpenFile(int delta);
  void Post(const std::string& name);
  // The sync lock of one file, shared by every reference on the device.
  bool TryLock(const std::string& hostPath, std::uint64_t owner);
  bool Unlock(const std::string& hostPath, std::uint64_t owner);
  std::uint64_t NewFileRef();
  const std::string& root() const { return root_; }

 private:
  struct FaultPlan {
    std::int32_t skip;
    std::int32_t count;
    std::int32_t result;
  };

  const std::string root_;  // the media folder, without a trailing "/"
  std::mutex mutex_;        // guards every field below
  bool attached_ = false;
  bool connected_ = false;
  bool sessionStarted_ = false;
  bool paired_ = true;
  std::uint64_t generation_ = 0;  // raised at every detach: older channels stop working
  std::uint64_t totalBytes_ = 16ull << 30;
  std::uint64_t freeBytes_ = 8ull << 30;
  std::map<std::string, FaultPlan> faults_;
  std::map<std::string, std::string> values_;  // what the phone says about itself
  FaultPlan anyCall_{0, 0, 0};                 // a fault at the n-th call, whatever its name
  std::map<std::string, std::string> throws_;  // call -> the text of the exception it throws once
  std::int32_t unplugIn_ = -1;                 // calls left before the unplug; -1: none planned
  bool unplugDue_ = false;
  std::map<std::string, std::int32_t> callCounts_;
  std::int32_t totalCalls_ = 0;
  std::map<std::string, std::uint64_t> locks_;  // host path -> owning file reference
  std::string notificationLog_;
  int openFiles_ = 0;
  int openConnections_ = 0;
  std::uint64_t nextFileRef_ = 1;
};

}  // namespace mobiledevice
