/*
 * Looks the name up through the device at each call, keeping no copy here.
 */
#include "outside/trackvault/vault_list_entry.h"

#include "outside/trackvault/vault_device.h"

namespace trackvault {

void VaultListEntry::GetName(char16_t* buffer, std::uint32_t capacity) {
  device_.ListName(id_, isCategory_, buffer, capacity);
}

}  // namespace trackvault
