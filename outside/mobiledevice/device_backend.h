#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mobiledevice {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// The file service of one device. Paths are absolute device paths in UTF-8; results are the
// codes of plug/mobile_device_api.h. Safe to call from several threads.
class AfcChannel {
 public:
  virtual ~AfcChannel() = default;
  virtual std::int32_t DeviceInfo(KeyValues& info) = 0;
  virtual std::int32_t FileInfo(const std::string& path, KeyValues& info) = 0;
  virtual std::int32_t ReadDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  virtual std::int32_t MakeDirectory(const std::string& path) = 0;
  virtual std::int32_t RemovePath(const std::string& path) = 0;
  virtual std::int32_t RenamePath(const std::string& from, const std::string& to) = 0;
  virtual std::int32_t FileOpen(const std::string& path, std::uint32_t mode, std::uint64_t* file) = 0;
  virtual std::int32_t FileRead(std::uint64_t file, void* buffer, std::uint32_t* length) = 0;
  virtual std::int32_t FileWrite(std::uint64_t file, const void* buffer, std::uint32_t length) = 0;
  virtual std::int32_t FileClose(std::uint64_t file) = 0;
  virtual std::int32_t FileLock(std::uint64_t file, bool lock) = 0;
};

// A started service: the file service (handed over to an AFC connection) or the
// notification proxy.
class ServiceChannel {
 public:
  virtual ~ServiceChannel() = default;
  // The file service's connection, once; null for other services.
  virtual std::unique_ptr<AfcChannel> TakeAfc() = 0;
  virtual std::int32_t PostNotification(const std::string& name) = 0;
};

// One device, real or simulated.
class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  virtual std::int32_t Connect() = 0;
  virtual bool IsPaired() = 0;
  virtual std::int32_t ValidatePairing() = 0;
  virtual std::int32_t StartSession() = 0;
  virtual std::int32_t StartService(const std::string& name, std::unique_ptr<ServiceChannel>* service) = 0;
  virtual void Disconnect() = 0;
  // A value of the device's own description, by its key; kAmdError when it has none.
  virtual std::int32_t CopyValue(const std::string& key, std::string* value) = 0;
  // An injected result for the named call, or nothing when the call runs normally.
  virtual std::optional<std::int32_t> Fault(const std::string&) { return std::nullopt; }
};

}  // namespace mobiledevice
