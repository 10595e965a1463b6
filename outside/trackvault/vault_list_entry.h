#pragma once

#include "plug/track_vault.h"

namespace trackvault {

class VaultDevice;

// A category or playlist as the device lists it; lives as long as the device.
class VaultListEntry final : public IPodListEntry {
 public:
  VaultListEntry(VaultDevice& device, std::uint64_t id, bool isCategory)
      : device_(device), id_(id), isCategory_(isCategory) {}

  void Reserved0() override {}
  void GetName(char16_t* buffer, std::uint32_t capacity) override;
  std::uint64_t GetId() override { return id_; }

 private:
  VaultDevice& device_;
  const std::uint64_t id_;
  const bool isCategory_;
};

}  // namespace trackvault
