/*
 * Passes each call on a list to the device that made it, with the list itself as an argument so
 * that the device can tell which category or playlist is meant. No track data is kept here, so an
 * answer reflects the device's current index.
 */
#include "outside/trackvault/vault_container.h"

#include "outside/trackvault/vault_device.h"

namespace trackvault {

std::uint32_t VaultContainer::GetTrackKey(std::uint32_t index) { return device_.ContainerKey(*this, index); }
std::uint32_t VaultContainer::GetTrackCount() { return device_.ContainerCount(*this); }
IPodTrack* VaultContainer::GetTrack(std::uint32_t trackKey) {
  return device_.ContainerTrack(*this, trackKey);
}
std::uint8_t VaultContainer::RemoveTrack(std::uint32_t trackKey) {
  return device_.RemoveTrack(*this, trackKey);
}
// The list is not passed along: an export finds its track by the key alone, whether or not this
// list holds it.
std::uint8_t VaultContainer::ExportTrack(const char16_t* folder, std::uint32_t trackKey) {
  return device_.ExportTrack(folder, trackKey, false);
}
std::uint8_t VaultContainer::AddFile(const char16_t* path) { return device_.AddFile(*this, path); }
std::uint8_t VaultContainer::IsSupportedFile(const char16_t* path) {
  return device_.IsSupportedFile(*this, path);
}
void VaultContainer::GetFileFilter(char16_t* buffer, std::uint32_t capacity) {
  device_.FileFilter(*this, buffer, capacity);
}
std::uint8_t VaultContainer::ExportThumbnail(const char16_t* path, const char* format, std::int32_t width,
                                             std::int32_t height, std::uint32_t trackKey) {
  return device_.ExportThumbnail(path, format, width, height, trackKey);
}

}  // namespace trackvault
