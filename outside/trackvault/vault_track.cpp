#include "outside/trackvault/vault_track.h"

#include "outside/trackvault/vault_device.h"

namespace trackvault {

void VaultTrack::GetTitle(char16_t* buffer, std::uint32_t capacity) {
  device_.TrackText(key_, TrackField::kTitle, buffer, capacity);
}
void VaultTrack::GetAlbum(char16_t* buffer, std::uint32_t capacity) {
  device_.TrackText(key_, TrackField::kAlbum, buffer, capacity);
}
void VaultTrack::GetArtist(char16_t* buffer, std::uint32_t capacity) {
  device_.TrackText(key_, TrackField::kArtist, buffer, capacity);
}
void VaultTrack::GetGenre(char16_t* buffer, std::uint32_t capacity) {
  device_.TrackText(key_, TrackField::kGenre, buffer, capacity);
}
std::uint32_t VaultTrack::GetSize() { return device_.TrackSize(key_); }
std::uint32_t VaultTrack::GetDuration() { return device_.TrackDuration(key_); }

}  // namespace trackvault
