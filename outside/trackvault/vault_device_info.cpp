/*
 * Answers questions about one device by passing each on to the VaultDevice behind device_, so no
 * figure or text is cached in this object. The text getters share one path, InfoText, and differ
 * only in the InfoField they pass, while the name goes through the device's own GetName.
 */
#include "outside/trackvault/vault_device_info.h"

#include "outside/trackvault/vault_device.h"

namespace trackvault {

// Each of the three size getters makes its own Space() call and keeps one figure of it, so values
// fetched in turn need not add up when the device is written to in between.
std::uint32_t VaultDeviceInfo::GetTotalSize() { return device_.Space().totalKb; }
std::uint32_t VaultDeviceInfo::GetFreeSize() { return device_.Space().freeKb; }
std::uint32_t VaultDeviceInfo::GetUsedSize() { return device_.Space().usedKb; }
std::int8_t VaultDeviceInfo::GetModelCode() { return device_.ModelCode(); }
double VaultDeviceInfo::GetCapacity() { return device_.CapacityGb(); }
std::uint8_t VaultDeviceInfo::PlaysVideo() { return device_.PlaysVideo(); }
std::uint8_t VaultDeviceInfo::GetReadOnlyReason() { return device_.ReadOnlyReason(); }
void VaultDeviceInfo::GetName(char16_t* buffer, std::uint32_t capacity) { device_.GetName(buffer, capacity); }
void VaultDeviceInfo::GetModelName(char16_t* buffer, std::uint32_t capacity) {
  device_.InfoText(InfoField::kModelName, buffer, capacity);
}
void VaultDeviceInfo::GetSerial(char16_t* buffer, std::uint32_t capacity) {
  device_.InfoText(InfoField::kSerial, buffer, capacity);
}
void VaultDeviceInfo::GetVersion(char16_t* buffer, std::uint32_t capacity) {
  device_.InfoText(InfoField::kVersion, buffer, capacity);
}
void VaultDeviceInfo::GetFormat(char16_t* buffer, std::uint32_t capacity) {
  device_.InfoText(InfoField::kFormat, buffer, capacity);
}
std::uint8_t VaultDeviceInfo::IsSupported() { return device_.Supported(); }

}  // namespace trackvault
