/*
 * Declares the view of a device that is handed to callers through the IPodDeviceInfo interface,
 * with a reference back to the VaultDevice that does the work.
 */
#pragma once

#include "plug/track_vault.h"

namespace trackvault {

// Only declared here, because vault_device.h includes this header to hold a VaultDeviceInfo by
// value.
class VaultDevice;

// The information object of a device; sizes are read from the file system at each call.
class VaultDeviceInfo final : public IPodDeviceInfo {
 public:
  // The device passes *this while it is still being constructed, so this constructor may store the
  // reference but must not call through it.
  explicit VaultDeviceInfo(VaultDevice& device) : device_(device) {}

  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  std::uint32_t GetTotalSize() override;
  std::uint32_t GetFreeSize() override;
  std::uint32_t GetUsedSize() override;
  std::int8_t GetModelCode() override;
  void Reserved7() override {}
  double GetCapacity() override;
  void Reserved9() override {}
  std::uint8_t PlaysVideo() override;
  void GetName(char16_t* buffer, std::uint32_t capacity) override;
  void Reserved12() override {}
  void GetModelName(char16_t* buffer, std::uint32_t capacity) override;
  void Reserved14() override {}
  void GetSerial(char16_t* buffer, std::uint32_t capacity) override;
  void GetVersion(char16_t* buffer, std::uint32_t capacity) override;
  void GetFormat(char16_t* buffer, std::uint32_t capacity) override;
  void Reserved18() override {}
  void Reserved19() override {}
  void Reserved20() override {}
  void Reserved21() override {}
  void Reserved22() override {}
  void Reserved23() override {}
  void Reserved24() override {}
  void Reserved25() override {}
  void Reserved26() override {}
  void Reserved27() override {}
  void Reserved28() override {}
  void Reserved29() override {}
  std::uint8_t GetReadOnlyReason() override;
  std::uint8_t IsSupported() override;

 private:
  // Not owned. The device holds this object as a member, so the reference stays good for as long
  // as the object exists.
  VaultDevice& device_;
};

}  // namespace trackvault
