/*
 * Binds all three handset exports or none, gathering the pointers in locals and storing them only
 * once every lookup has succeeded.
 */
#include "tone/app/handset_binding.h"

#include "platform/library_loader.h"

// Clears the fields before loading, so a repeated call that fails leaves them null instead of
// keeping the earlier pointers.
bool HandsetBinding::Bind(const std::string& folder) {
  *this = HandsetBinding{};
  void* library = platform::LoadLibrary(folder + kHandsetLibraryFile);
  if (!library) return false;
  auto initialize =
      reinterpret_cast<Initialize_IPhoneBase_Fn>(platform::GetProcAddress(library, kInitializeIPhoneBase));
  auto uninitialize = reinterpret_cast<Uninitialize_IPhoneBase_Fn>(
      platform::GetProcAddress(library, kUninitializeIPhoneBase));
  auto medium = reinterpret_cast<GetIPhoneMedium_Fn>(platform::GetProcAddress(library, kGetIPhoneMedium));
  if (!initialize || !uninitialize || !medium) {
    platform::FreeLibrary(library);
    return false;
  }
  handsetLibrary = library;
  initializeBase = initialize;
  uninitializeBase = uninitialize;
  getMedium = medium;
  return true;
}
