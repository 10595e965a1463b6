#include "handset/amd_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "handset/afc_file.h"
#include "handset/device_log.h"
#include "handset/device_session.h"
#include "handset/sync_lock.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace {

constexpr std::size_t kMaxDevicePathBytes = 1023;
constexpr std::size_t kChunkBytes = 65536;
constexpr std::uint64_t kReservedBytes = 20971520;  // 20 MiB the phone keeps free
constexpr char kBackupPrefix[] = "backup_for_iphone";
constexpr char kDatabasePath[] = "/iTunes_Control/iTunes/iTunesDB";
constexpr char kDatabaseBackup[] = "iTunes_Control/iTunes/iTunesDB";
constexpr char kMusicFolder[] = "/iTunes_Control/Music";
constexpr int kMusicSubfolders = 14;
constexpr char kWritableProbe[] = "/__tester__.tmp";
constexpr char kDeviceNewSuffix[] = ".partial";
constexpr char kDeviceOldSuffix[] = ".replaced";

// A device path in the form AFC takes: UTF-8, "\" turned into "/" unless `keepBackslash`.
std::optional<std::string> DeviceForm(const char16_t* path, bool keepBackslash = false) {
  if (!path) {
    LogHandsetFailure("no device path");
    return std::nullopt;
  }
  std::string text = platform::Utf16ToUtf8(path);
  if (!keepBackslash)
    for (char& c : text)
      if (c == '\\') c = '/';
  if (text.size() > kMaxDevicePathBytes) {
    LogHandsetFailure("device path refused, longer than " + std::to_string(kMaxDevicePathBytes) + " bytes");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> LocalForm(const char16_t* path) {
  if (!path || !path[0]) {
    LogHandsetFailure("no local path");
    return std::nullopt;
  }
  return platform::Utf16ToUtf8(path);
}

// Makes every folder above the file `path`; false when a part is no folder or cannot be made.
bool CreateFolderPath(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A new file beside `target`, made by us, for the swap.
platform::UniqueFd CreateSibling(const std::string& target, std::string* siblingPath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate =
        target + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    platform::UniqueFd fd(
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd) {
      *siblingPath = candidate;
      return fd;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Reads key/value pairs until `wanted` is found or the pairs end; its value, or nothing.
std::optional<std::string> FindValue(AFCKeyValueList* list, const char* wanted) {
  for (;;) {
    const char* key = nullptr;
    const char* value = nullptr;
    if (DeviceCallFailed(mobile_device::AFCKeyValueRead(list, &key, &value), "AFCKeyValueRead"))
      return std::nullopt;
    if (!key || !value) return std::nullopt;
    if (std::strcmp(key, wanted) == 0) return std::string(value);
  }
}

std::optional<std::uint64_t> ParseUnsigned(const std::string& text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

CAmdConnection::~CAmdConnection() {
  CloseDirectory();
  if (!backupFolder_.empty()) platform::RemoveTree(backupFolder_);
}

void CAmdConnection::ReadDeviceSpace() {
  backupFolder_ = platform::MakePrivateTempFolder(kBackupPrefix);
  std::uint64_t freeBytes = 0;
  ReadDeviceInformation(&freeBytes, &totalBytes_);
  if (totalBytes_ == 0) {
    LogHandsetFailure("the phone reports no capacity (FSTotalBytes): it is not used");
    errorCode_ = kNoCapacity;
  }
}

std::uint64_t CAmdConnection::GetFreeBytes() {
  std::uint64_t freeBytes = 0;
  ReadDeviceInformation(&freeBytes, &totalBytes_);
  return freeBytes;
}

bool CAmdConnection::ReadDeviceInformation(std::uint64_t* freeBytes, std::uint64_t* totalBytes) {
  *freeBytes = 0;
  *totalBytes = 0;
  AFCKeyValueList* list = nullptr;
  if (DeviceCallFailed(mobile_device::AFCDeviceInfoOpen(SessionAfc(), &list), "AFCDeviceInfoOpen"))
    return false;
  for (;;) {
    const char* key = nullptr;
    const char* value = nullptr;
    if (DeviceCallFailed(mobile_device::AFCKeyValueRead(list, &key, &value), "AFCKeyValueRead") || !key ||
        !value)
      break;
    if (std::strcmp(key, "FSFreeBytes") == 0) *freeBytes = ParseUnsigned(value).value_or(0);
    if (std::strcmp(key, "FSTotalBytes") == 0) *totalBytes = ParseUnsigned(value).value_or(0);
  }
  mobile_device::AFCKeyValueClose(list);
  return true;
}

void CAmdConnection::PrepareDevice() {
  if (!backupFolder_.empty()) CopyFromDeviceUtf8(kDatabasePath, backupFolder_ + kDatabaseBackup, true);
  errorCode_ = 0;
  if (!DirectoryExists(platform::Utf8ToUtf16(kMusicFolder).c_str()))
    MakeDirectory(platform::Utf8ToUtf16(kMusicFolder).c_str());
  for (int i = 0; i < kMusicSubfolders; ++i) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "%s/F%02d", kMusicFolder, i);
    std::u16string path = platform::Utf8ToUtf16(folder);
    if (!DirectoryExists(path.c_str())) MakeDirectory(path.c_str());
  }
}

bool CAmdConnection::CopyFromDevice(const char16_t* devicePath, const char16_t* localPath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  std::optional<std::string> local = LocalForm(localPath);
  if (!device || !local) return false;
  return CopyFromDeviceUtf8(*device, *local, false);
}

bool CAmdConnection::CopyFromDeviceUtf8(const std::string& devicePath, const std::string& localPath,
                                        bool missingIsSuccess) {
  AFCConnection* afc = SessionAfc();
  AfcFile file(afc);
  if (std::int32_t opened = file.Open(devicePath.c_str(), kAfcModeRead)) {
    if (!missingIsSuccess || opened != kAfcObjectNotFound)
      DeviceCallFailed(opened, "AFCFileRefOpen " + devicePath);
    return missingIsSuccess;
  }
  std::string partial;
  platform::UniqueFd fd =
      CreateFolderPath(localPath) ? CreateSibling(localPath, &partial) : platform::UniqueFd();
  if (!fd) {
    LogSystemFailure("copy from the phone: cannot create a file beside " + localPath, errno);
    return false;
  }
  std::vector<char> buffer(kChunkBytes);
  bool ok = true;
  for (;;) {
    std::uint32_t length = kChunkBytes;
    if (DeviceCallFailed(mobile_device::AFCFileRefRead(afc, file.get(), buffer.data(), &length),
                         "AFCFileRefRead " + devicePath)) {
      ok = false;
      break;
    }
    if (length > kChunkBytes) {
      LogHandsetFailure("AFCFileRefRead " + devicePath + ": more bytes than asked for");
      ok = false;
      break;
    }
    if (length == 0) break;
    if (!WriteAll(fd.get(), buffer.data(), length)) {
      LogSystemFailure("copy from the phone: writing " + partial, errno);
      ok = false;
      break;
    }
  }
  if (!fd.Close()) {
    LogSystemFailure("copy from the phone: closing " + partial, errno);
    ok = false;
  }
  if (DeviceCallFailed(file.Close(), "AFCFileRefClose " + devicePath)) ok = false;
  if (ok && rename(partial.c_str(), localPath.c_str()) != 0) {
    LogSystemFailure("copy from the phone: renaming to " + localPath, errno);
    ok = false;
  }
  if (!ok) unlink(partial.c_str());
  return ok;
}

bool CAmdConnection::CopyToDevice(const char16_t* localPath, const char16_t* devicePath) {
  std::optional<std::string> local = LocalForm(localPath);
  std::optional<std::string> device = DeviceForm(devicePath);
  if (!local || !device) return false;
  std::string partial = *device + kDeviceNewSuffix;
  if (device->size() + sizeof kDeviceOldSuffix > kMaxDevicePathBytes) {
    LogHandsetFailure("copy to the phone: device path too long for its work names: " + *device);
    return false;
  }
  struct stat st {};
  if (stat(local->c_str(), &st) != 0) {
    LogSystemFailure("copy to the phone: " + *local, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    LogHandsetFailure("copy to the phone: not a regular file: " + *local);
    return false;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // Both checks are made without subtracting below zero.
  const std::uint64_t freeBytes = GetFreeBytes();
  if (freeBytes < kReservedBytes || freeBytes - kReservedBytes < size) {
    LogHandsetFailure("copy to the phone: " + std::to_string(size) + " bytes do not fit in " +
                      std::to_string(freeBytes) + " free bytes less the reserve");
    return false;
  }
  platform::UniqueFd fd(open(local->c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    LogSystemFailure("copy to the phone: opening " + *local, errno);
    return false;
  }
  if (size == 0) {
    LogHandsetFailure("copy to the phone: empty file refused: " + *local);
    return false;
  }
  AFCConnection* afc = SessionAfc();
  AfcFile file(afc);
  if (DeviceCallFailed(file.Open(partial.c_str(), kAfcModeWrite), "AFCFileRefOpen " + partial)) return false;
  std::vector<char> buffer(kChunkBytes);
  bool ok = true;
  for (;;) {
    ssize_t got = read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      LogSystemFailure("copy to the phone: reading " + *local, errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    if (DeviceCallFailed(
            mobile_device::AFCFileRefWrite(afc, file.get(), buffer.data(), static_cast<std::uint32_t>(got)),
            "AFCFileRefWrite " + partial)) {
      ok = false;
      break;
    }
  }
  fd.Close();
  if (DeviceCallFailed(file.Close(), "AFCFileRefClose " + partial)) ok = false;
  if (ok) ok = SwapIn(partial, *device);
  if (!ok) RemoveDevicePath(partial);
  return ok;
}

bool CAmdConnection::SwapIn(const std::string& partial, const std::string& target) {
  AFCConnection* afc = SessionAfc();
  if (!DeviceCallFailed(mobile_device::AFCRenamePath(afc, partial.c_str(), target.c_str()),
                        "AFCRenamePath " + partial + " " + target))
    return true;
  // Where the phone does not rename over an existing file, the old one is moved aside and
  // comes back when the new one cannot take its place.
  const std::string aside = target + kDeviceOldSuffix;
  if (DeviceCallFailed(mobile_device::AFCRenamePath(afc, target.c_str(), aside.c_str()),
                       "AFCRenamePath " + target + " " + aside))
    return false;
  if (DeviceCallFailed(mobile_device::AFCRenamePath(afc, partial.c_str(), target.c_str()),
                       "AFCRenamePath " + partial + " " + target)) {
    DeviceCallFailed(mobile_device::AFCRenamePath(afc, aside.c_str(), target.c_str()),
                     "AFCRenamePath " + aside + " " + target);
    return false;
  }
  RemoveDevicePath(aside);
  return true;
}

bool CAmdConnection::FileExists(const char16_t* devicePath) { return GetFileSize(devicePath) >= 0; }

std::int32_t CAmdConnection::GetFileSize(const char16_t* devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  if (!device) return -1;
  AFCKeyValueList* list = nullptr;
  if (DeviceCallFailed(mobile_device::AFCFileInfoOpen(SessionAfc(), device->c_str(), &list),
                       "AFCFileInfoOpen " + *device))
    return -1;
  std::optional<std::string> size = FindValue(list, "st_size");
  mobile_device::AFCKeyValueClose(list);
  if (!size) {
    LogHandsetFailure("AFCFileInfoOpen " + *device + ": no st_size");
    return -2;
  }
  std::optional<std::uint64_t> value = ParseUnsigned(*size);
  if (!value) {
    LogHandsetFailure("AFCFileInfoOpen " + *device + ": st_size is not a number");
    return -2;
  }
  // The result is 32-bit: a larger file reports the largest size, never a negative one.
  return *value > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(*value);
}

bool CAmdConnection::MakeDirectory(const char16_t* devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  return device && !DeviceCallFailed(mobile_device::AFCDirectoryCreate(SessionAfc(), device->c_str()),
                                     "AFCDirectoryCreate " + *device);
}

bool CAmdConnection::RemovePath(const char16_t* devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  return device && RemoveDevicePath(*device);
}

bool CAmdConnection::RemoveDevicePath(const std::string& devicePath) {
  std::int32_t result = mobile_device::AFCRemovePath(SessionAfc(), devicePath.c_str());
  if (result == 0 || result == kAfcObjectNotFound) return true;
  return !DeviceCallFailed(result, "AFCRemovePath " + devicePath);
}

bool CAmdConnection::DirectoryExists(const char16_t* devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  if (!device) return false;
  AFCConnection* afc = SessionAfc();
  AFCDirectory* listing = nullptr;
  if (DeviceCallFailed(mobile_device::AFCDirectoryOpen(afc, device->c_str(), &listing),
                       "AFCDirectoryOpen " + *device))
    return false;
  mobile_device::AFCDirectoryClose(afc, listing);
  return true;
}

bool CAmdConnection::IsWritable(const char16_t* deviceFolder) {
  if (!deviceFolder) return false;
  std::u16string probe = std::u16string(deviceFolder) + platform::Utf8ToUtf16(kWritableProbe);
  std::optional<std::string> device = DeviceForm(probe.c_str());
  if (!device) return false;
  AfcFile file(SessionAfc());
  if (DeviceCallFailed(file.Open(device->c_str(), kAfcModeWrite), "AFCFileRefOpen " + *device)) return false;
  // A zero reference is not closed; whatever the close reports, the folder is writable.
  if (!file.get()) file.Release();
  file.Close();
  RemoveDevicePath(*device);
  return true;
}

bool CAmdConnection::OpenDirectory(const char16_t* deviceFolder) {
  CloseDirectory();
  std::optional<std::string> device = DeviceForm(deviceFolder, true);
  if (!device) return false;
  AFCDirectory* listing = nullptr;
  if (DeviceCallFailed(mobile_device::AFCDirectoryOpen(SessionAfc(), device->c_str(), &listing),
                       "AFCDirectoryOpen " + *device))
    return false;
  if (!listing) {
    LogHandsetFailure("AFCDirectoryOpen " + *device + ": no listing");
    return false;
  }
  std::lock_guard lock(directoryMutex_);
  directoryHandle_ = listing;
  return true;
}

bool CAmdConnection::ReadDirectory(char16_t* buffer, std::uint32_t size) {
  if (!buffer || size == 0) return false;
  buffer[0] = u'\0';
  std::lock_guard lock(directoryMutex_);
  if (!directoryHandle_) return false;
  const char* name = nullptr;
  if (DeviceCallFailed(mobile_device::AFCDirectoryRead(SessionAfc(), directoryHandle_, &name),
                       "AFCDirectoryRead"))
    return false;
  if (!name) return false;  // the end of the listing
  if (platform::WriteFixed(buffer, size, platform::Utf8ToUtf16(name))) return true;
  LogHandsetFailure("AFCDirectoryRead: a name longer than the caller's buffer: " + std::string(name));
  return false;
}

bool CAmdConnection::CloseDirectory() {
  std::lock_guard lock(directoryMutex_);
  if (directoryHandle_) {
    mobile_device::AFCDirectoryClose(SessionAfc(), directoryHandle_);
    directoryHandle_ = nullptr;
  }
  return true;
}

bool CAmdConnection::BeginSync() { return ::BeginSync(); }

bool CAmdConnection::EndSync() { return ::EndSync(); }
