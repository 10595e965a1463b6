#pragma once

#include <cstdint>

#include "plug/track_vault.h"

namespace trackvault {

class PhoneDevice;

// The objects a phone hands out; each forwards to its phone and lives as long as the phone.

// The phone's one category, the ringtone list.
class PhoneListEntry final : public IPodListEntry {
 public:
  void Reserved0() override {}
  void GetName(char16_t* buffer, std::uint32_t capacity) override;
  std::uint64_t GetId() override { return kIPodKindRingtone; }
};

// One ringtone of the list; answers empty texts once it has gone.
class PhoneTrack final : public IPodTrack {
 public:
  PhoneTrack(PhoneDevice& device, std::uint32_t key) : device_(device), key_(key) {}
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
  PhoneDevice& device_;
  const std::uint32_t key_;
};

// The ringtone list as a category of kind 4.
class PhoneContainer final : public IPodContainer {
 public:
  explicit PhoneContainer(PhoneDevice& device) : device_(device) {}
  void Reserved0() override {}
  void Reserved1() override {}
  void Reserved2() override {}
  std::uint32_t GetTrackKey(std::uint32_t index) override;
  std::uint32_t GetTrackCount() override;
  std::uint8_t IsMaster() override { return 1; }
  std::uint32_t GetKind() override { return kIPodKindRingtone; }
  void Reserved7() override {}
  IPodTrack* GetTrack(std::uint32_t trackKey) override;
  std::uint8_t RemoveTrack(std::uint32_t trackKey) override;
  std::uint8_t ExportTrack(const char16_t* folder, std::uint32_t trackKey) override;
  std::uint8_t AddFile(const char16_t* path) override;
  void Reserved12() override {}
  std::uint8_t IsSupportedFile(const char16_t* path) override;
  void GetFileFilter(char16_t* buffer, std::uint32_t capacity) override;
  void Reserved15() override {}
  std::uint8_t ExportThumbnail(const char16_t*, const char*, std::int32_t, std::int32_t,
                               std::uint32_t) override {
    return kIPodRefused;
  }

 private:
  PhoneDevice& device_;
};

// What the phone says about itself; sizes from AFC's device information.
class PhoneDeviceInfo final : public IPodDeviceInfo {
 public:
  explicit PhoneDeviceInfo(PhoneDevice& device) : device_(device) {}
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
  std::uint8_t PlaysVideo() override { return 0; }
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
  // A phone's ringtones are changed under its own sync lock, which says when it is busy.
  void GetReadOnlyReason(char16_t* buffer, std::uint32_t capacity) override {
    if (buffer != nullptr && capacity > 0) buffer[0] = 0;
  }
  std::uint8_t IsSupported() override;

 private:
  PhoneDevice& device_;
};

}  // namespace trackvault
