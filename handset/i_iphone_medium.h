#pragma once

// What the host of handsetlink sees: the three exports, the medium with its listener list,
// the phone, the listener the host implements, and the binding a host loads the library with.
// Slots are called by position, so the order of every interface below is fixed. Texts are
// zero-terminated UTF-16; device paths are absolute paths on the phone's media partition
// with "/" separators.

#include <cstdint>
#include <string>

#include "platform/library_loader.h"

// The host's listener; the library calls nothing else on it.
class IPhoneListener {
 public:
  virtual void OnPhoneEvent(std::int32_t kind, std::intptr_t a, std::intptr_t b) = 0;

 protected:
  ~IPhoneListener() = default;
};

// Kinds of OnPhoneEvent; `a` carries the IIPhone pointer for PhoneAdded and PhoneRemoving.
enum PhoneEventKind : std::int32_t {
  PhoneAdding = 0,    // before a phone is appended
  PhoneAdded = 1,     // after it is appended
  PhoneRemoving = 2,  // before it is removed and deleted
  PhoneRemoved = 3,   // after it was deleted
};

class IDistributor {
 public:
  virtual void AddListener(IPhoneListener* listener) = 0;
  // Once it returns, the listener is not being called on another thread and never will be.
  virtual void RemoveListener(IPhoneListener* listener) = 0;
  virtual void Notify(std::int32_t kind, std::intptr_t a, std::intptr_t b) = 0;
  virtual void ClearListeners() = 0;

 protected:
  ~IDistributor() = default;
};

// One phone. Valid from the event that adds it until the PhoneRemoving event that names it
// returns; the host keeps no pointer after that.
class IIPhone {
 public:
  // Slot 0 is the library's own destructor; the host never calls it.
  virtual void Destroy(std::uint32_t deleteFlag) = 0;
  virtual bool CopyFromDevice(const char16_t* devicePath, const char16_t* localPath) = 0;
  virtual bool CopyToDevice(const char16_t* localPath, const char16_t* devicePath) = 0;
  virtual bool FileExists(const char16_t* devicePath) = 0;
  // The size in bytes; -1 when the path cannot be queried, -2 when it has no size.
  virtual std::int32_t GetFileSize(const char16_t* devicePath) = 0;
  virtual bool MakeDirectory(const char16_t* devicePath) = 0;
  virtual bool RemovePath(const char16_t* devicePath) = 0;
  virtual bool DirectoryExists(const char16_t* devicePath) = 0;
  virtual bool IsWritable(const char16_t* deviceFolder) = 0;
  virtual bool OpenDirectory(const char16_t* deviceFolder) = 0;
  // The next entry name into `buffer` of `size` units; false at the end of the listing.
  virtual bool ReadDirectory(char16_t* buffer, std::uint32_t size) = 0;
  virtual bool CloseDirectory() = 0;
  // The phone's sync lock, taken before the host changes its ringtones.
  virtual bool BeginSync() = 0;
  virtual bool EndSync() = 0;

 protected:
  ~IIPhone() = default;
};

class IIPhoneMedium : public IDistributor {
 public:
  virtual void StartWatching() = 0;
  virtual void StopWatching() = 0;
  virtual std::uint32_t GetPhoneCount() = 0;
  virtual IIPhone* GetPhone(std::uint32_t index) = 0;
  virtual bool RemovePhoneAt(std::uint32_t index) = 0;
  virtual bool RemovePhone(IIPhone* phone) = 0;
  virtual void AddPhone(IIPhone* phone) = 0;
  // Slot 11 is the library's own destructor; the host never calls it.
  virtual void Destroy(std::uint32_t deleteFlag) = 0;

 protected:
  ~IIPhoneMedium() = default;
};

// The exports of handsetlink, found by these names.
using Initialize_IPhoneBase_Fn = void (*)();
using Uninitialize_IPhoneBase_Fn = void (*)();
using GetIPhoneMedium_Fn = IIPhoneMedium* (*)();
inline constexpr char kInitializeIPhoneBase[] = "Initialize_IPhoneBase";
inline constexpr char kUninitializeIPhoneBase[] = "Uninitialize_IPhoneBase";
inline constexpr char kGetIPhoneMedium[] = "GetIPhoneMedium";
inline constexpr char kHandsetLibraryFile[] = "handsetlink.so";

// handsetlink, loaded by full path, with its three exports. Once bound it stays loaded until
// the process ends: its watch thread and phones may outlive the windows that used them.
struct HandsetBinding {
  void* handsetLibrary = nullptr;
  Initialize_IPhoneBase_Fn initializeBase = nullptr;
  Uninitialize_IPhoneBase_Fn uninitializeBase = nullptr;
  GetIPhoneMedium_Fn getMedium = nullptr;

  // Loads folder + "handsetlink.so" and looks up the exports. A library that lacks one of them
  // is unloaded again and every field left null.
  bool Bind(const std::string& folder) {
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
};
