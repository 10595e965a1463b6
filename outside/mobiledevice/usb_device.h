#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "outside/mobiledevice/device_backend.h"

namespace mobiledevice {

struct UsbDeviceState;

// A real phone on USB, through usbmuxd. Pairing records are only read: a phone that was
// never paired with this computer stays unpaired, nothing is created behind the user's back.
class UsbDevice : public DeviceBackend {
 public:
  explicit UsbDevice(std::string udid);
  ~UsbDevice() override;

  std::int32_t Connect() override;
  bool IsPaired() override;
  std::int32_t ValidatePairing() override;
  std::int32_t StartSession() override;
  std::int32_t StartService(const std::string& name, std::unique_ptr<ServiceChannel>* service) override;
  void Disconnect() override;
  std::int32_t CopyValue(const std::string& key, std::string* value) override;

 private:
  const std::string udid_;
  std::mutex mutex_;  // guards state_
  std::shared_ptr<UsbDeviceState> state_;
};

// Starts watching USB phones, once; arrivals and departures go to the notification hub.
void StartUsbWatch();
// 0 when usbmuxd's socket answers, kAmdServiceNotRunning (logged) when it does not.
std::int32_t UsbServiceCheck();

}  // namespace mobiledevice
