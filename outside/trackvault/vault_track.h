#pragma once

#include "plug/track_vault.h"

namespace trackvault {

class VaultDevice;

// One track or photo of a device. It lives as long as the device, keeps its key across
// commits and re-reads, and answers empty texts once its track has gone.
class VaultTrack final : public IPodTrack {
 public:
  VaultTrack(VaultDevice& device, std::uint32_t key) : device_(device), key_(key) {}

  void Reserved0() override {}
  std::uint32_t GetKey() override { return key_; }
  void GetTitle(char16_t* buffer, std::uint32_t capacity) override;
  void GetAlbum(char16_t* buffer, std::uint32_t capacity) override;
  void GetArtist(char16_t* buffer, std::uint32_t capacity) override;
  void GetGenre(char16_t* buffer, std::uint32_t capacity) override;
  void Reserved6() override {}
  std::uint32_t GetSize() override;
  std::uint32_t GetDuration() override;

 private:
  VaultDevice& device_;
  const std::uint32_t key_;
};

}  // namespace trackvault
