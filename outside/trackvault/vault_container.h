#pragma once

#include <cstdint>

#include "plug/track_vault.h"

namespace trackvault {

class VaultDevice;

// The track list of a category (kind 1 to 7 but 5) or of a playlist (kind 5). It lives as long
// as the device; the device keeps its keys, rebuilt from the database after each change, so
// that index access stays constant time. Every call takes the device's lock.
class VaultContainer final : public IPodContainer {
 public:
  VaultContainer(VaultDevice& device, std::uint32_t kind, std::uint64_t playlistId)
      : device_(device), kind_(kind), playlistId_(playlistId) {}

  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  std::uint32_t GetTrackKey(std::uint32_t index) override;
  std::uint32_t GetTrackCount() override;
  std::uint8_t IsMaster() override { return kind_ != kIPodKindPlaylist; }
  std::uint32_t GetKind() override { return kind_; }
  void Reserved7() override {}
  IPodTrack* GetTrack(std::uint32_t trackKey) override;
  std::uint8_t RemoveTrack(std::uint32_t trackKey) override;
  std::uint8_t ExportTrack(const char16_t* folder, std::uint32_t trackKey) override;
  std::uint8_t AddFile(const char16_t* path) override;
  void Reserved12() override {}
  std::uint8_t IsSupportedFile(const char16_t* path) override;
  void GetFileFilter(char16_t* buffer, std::uint32_t capacity) override;
  void Reserved15() override {}
  std::uint8_t ExportThumbnail(const char16_t* path, const char* format, std::int32_t width,
                               std::int32_t height, std::uint32_t trackKey) override;

  std::uint32_t kind() const { return kind_; }
  std::uint64_t playlistId() const { return playlistId_; }

 private:
  VaultDevice& device_;
  const std::uint32_t kind_;
  const std::uint64_t playlistId_;
};

}  // namespace trackvault
