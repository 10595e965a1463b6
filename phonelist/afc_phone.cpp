#include "phonelist/afc_phone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/product_log.h"
#include "platform/replace_file.h"
#include "platform/text.h"
#include "plug/mobile_device_names.h"

namespace phonelist {

namespace {

constexpr int kLockAttempts = 15;
constexpr std::chrono::milliseconds kLockRetryPause{200};
constexpr std::size_t kMaxDevicePathBytes = 1023;
constexpr std::size_t kChunkBytes = 65536;
constexpr std::uint64_t kReservedBytes = 20971520;  // 20 MiB the phone keeps free
constexpr char kDeviceNewSuffix[] = ".partial";
constexpr char kDeviceOldSuffix[] = ".replaced";

std::optional<std::string> DeviceForm(const std::u16string& path) {
  std::string text = platform::Utf16ToUtf8(path);
  if (text.empty() || text[0] != '/' || text.size() + sizeof kDeviceOldSuffix > kMaxDevicePathBytes)
    return std::nullopt;
  return text;
}

std::optional<std::uint64_t> ParseUnsigned(const char* text) {
  if (!text || text[0] < '0' || text[0] > '9') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

void LogFailure(const char* call, std::int32_t code) {
  platform::ProductLog(std::string("Phones: ") + call + " failed with code " + std::to_string(code));
}

}  // namespace

bool AfcPhone::Open() {
  if (std::int32_t code = calls_.connect(device_)) {
    LogFailure("AMDeviceConnect", code);
    return false;
  }
  connected_ = true;
  // Pairing is never made here: a phone this computer was not paired with stays unserved.
  if (!calls_.isPaired(device_) || calls_.validatePairing(device_) != 0) {
    platform::ProductLog("Phones: the phone is not paired with this computer");
    Close();
    return false;
  }
  AMDServiceConnection* afcService = nullptr;
  std::int32_t code = calls_.startSession(device_);
  if (code == 0) code = calls_.startService(device_, calls_.String(kAfcServiceName), &afcService, 0);
  if (code == 0) code = calls_.connectionOpen(afcService, 0, &afc_);
  if (code == 0)
    code = calls_.startService(device_, calls_.String(kNotificationProxyServiceName), &proxy_, 0);
  if (code != 0) {
    LogFailure("starting the phone's services", code);
    Close();
    return false;
  }
  return true;
}

void AfcPhone::Close() {
  if (lockFile_) EndSync();
  if (proxy_) calls_.shutdownNotificationProxy(proxy_);
  if (afc_) calls_.connectionClose(afc_);
  if (connected_) calls_.disconnect(device_);
  proxy_ = nullptr;
  afc_ = nullptr;
  connected_ = false;
}

std::string AfcPhone::Value(const char* key) {
  char buffer[256];
  if (!connected_ || calls_.copyValue(device_, key, buffer, sizeof buffer) != 0) return {};
  return buffer;
}

bool AfcPhone::Space(std::uint64_t* totalBytes, std::uint64_t* freeBytes) {
  *totalBytes = 0;
  *freeBytes = 0;
  AFCKeyValueList* list = nullptr;
  if (!afc_ || calls_.deviceInfoOpen(afc_, &list) != 0) return false;
  for (;;) {
    const char* key = nullptr;
    const char* value = nullptr;
    if (calls_.keyValueRead(list, &key, &value) != 0 || !key || !value) break;
    if (std::strcmp(key, "FSTotalBytes") == 0) *totalBytes = ParseUnsigned(value).value_or(0);
    if (std::strcmp(key, "FSFreeBytes") == 0) *freeBytes = ParseUnsigned(value).value_or(0);
  }
  calls_.keyValueClose(list);
  return *totalBytes != 0;
}

bool AfcPhone::CopyFromDevice(const std::u16string& devicePath, const std::u16string& localPath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  if (!device || !afc_ || localPath.empty()) return false;
  AFCFileRef file = 0;
  if (calls_.fileOpen(afc_, device->c_str(), kAfcModeRead, 0, &file) != 0 || !file) return false;
  std::vector<char> buffer(kChunkBytes);
  bool read = true;
  const bool written = platform::ReplaceFileWith(platform::Utf16ToUtf8(localPath), [&](int fd) {
    for (;;) {
      std::uint32_t length = kChunkBytes;
      if (calls_.fileRead(afc_, file, buffer.data(), &length) != 0 || length > kChunkBytes) {
        read = false;
        return false;
      }
      if (length == 0) return true;
      for (std::size_t done = 0; done < length;) {
        ssize_t put = write(fd, buffer.data() + done, length - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
      }
    }
  });
  const bool closed = calls_.fileClose(afc_, file) == 0;
  return written && read && closed;
}

bool AfcPhone::CopyToDevice(const std::u16string& localPath, const std::u16string& devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  if (!device || !afc_) return false;
  int fd = open(platform::Utf16ToUtf8(localPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    close(fd);
    return false;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t total = 0, freeBytes = 0;
  Space(&total, &freeBytes);
  if (freeBytes < kReservedBytes || freeBytes - kReservedBytes < size) {
    platform::ProductLog("Phones: the phone has no room for " + platform::Utf16ToUtf8(devicePath));
    close(fd);
    return false;
  }
  const std::string partial = *device + kDeviceNewSuffix;
  AFCFileRef file = 0;
  if (calls_.fileOpen(afc_, partial.c_str(), kAfcModeWrite, 0, &file) != 0 || !file) {
    close(fd);
    return false;
  }
  std::vector<char> buffer(kChunkBytes);
  bool ok = true;
  for (;;) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (std::int32_t code = calls_.fileWrite(afc_, file, buffer.data(), static_cast<std::uint32_t>(got))) {
      LogFailure("AFCFileRefWrite", code);
      ok = false;
      break;
    }
  }
  close(fd);
  if (calls_.fileClose(afc_, file) != 0) ok = false;
  if (ok) ok = SwapIn(partial, *device);
  if (!ok) Remove(partial);
  return ok;
}

bool AfcPhone::SwapIn(const std::string& partial, const std::string& target) {
  if (calls_.renamePath(afc_, partial.c_str(), target.c_str()) == 0) return true;
  // Where the phone does not rename over an existing file, the old one is moved aside and
  // comes back when the new one cannot take its place.
  const std::string aside = target + kDeviceOldSuffix;
  if (calls_.renamePath(afc_, target.c_str(), aside.c_str()) != 0) return false;
  if (calls_.renamePath(afc_, partial.c_str(), target.c_str()) != 0) {
    calls_.renamePath(afc_, aside.c_str(), target.c_str());
    return false;
  }
  Remove(aside);
  return true;
}

std::int32_t AfcPhone::GetFileSize(const std::u16string& devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  if (!device || !afc_) return -1;
  AFCKeyValueList* list = nullptr;
  if (calls_.fileInfoOpen(afc_, device->c_str(), &list) != 0) return -1;
  std::optional<std::uint64_t> size;
  for (;;) {
    const char* key = nullptr;
    const char* value = nullptr;
    if (calls_.keyValueRead(list, &key, &value) != 0 || !key || !value) break;
    if (std::strcmp(key, "st_size") == 0) size = ParseUnsigned(value);
  }
  calls_.keyValueClose(list);
  if (!size) return -2;
  return *size > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(*size);
}

bool AfcPhone::MakeDirectory(const std::u16string& devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  return device && afc_ && calls_.directoryCreate(afc_, device->c_str()) == 0;
}

bool AfcPhone::RemovePath(const std::u16string& devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  return device && Remove(*device);
}

bool AfcPhone::Remove(const std::string& devicePath) {
  if (!afc_) return false;
  std::int32_t result = calls_.removePath(afc_, devicePath.c_str());
  if (result != 0 && result != kAfcObjectNotFound) LogFailure("AFCRemovePath", result);
  return result == 0 || result == kAfcObjectNotFound;
}

bool AfcPhone::DirectoryExists(const std::u16string& devicePath) {
  std::optional<std::string> device = DeviceForm(devicePath);
  AFCDirectory* listing = nullptr;
  if (!device || !afc_ || calls_.directoryOpen(afc_, device->c_str(), &listing) != 0) return false;
  calls_.directoryClose(afc_, listing);
  return true;
}

bool AfcPhone::ListFolder(const std::u16string& deviceFolder, std::set<std::u16string>* names) {
  names->clear();
  std::optional<std::string> device = DeviceForm(deviceFolder);
  AFCDirectory* listing = nullptr;
  if (!device || !afc_ || calls_.directoryOpen(afc_, device->c_str(), &listing) != 0 || !listing)
    return false;
  bool ok = true;
  for (;;) {
    const char* name = nullptr;
    if (calls_.directoryRead(afc_, listing, &name) != 0) {
      ok = false;
      break;
    }
    if (!name) break;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
      names->insert(platform::Utf8ToUtf16(name));
  }
  calls_.directoryClose(afc_, listing);
  return ok;
}

std::int32_t AfcPhone::Post(const char* name) {
  return calls_.postNotification(proxy_, calls_.String(name), 0);
}

bool AfcPhone::BeginSync() {
  if (lockFile_) EndSync();
  if (!proxy_ || !afc_ || Post(kSyncWillStart) != 0) return false;
  // From here on, a failure answers the announced sync and gives the lock file back, so the
  // phone is not left waiting for a sync that never comes.
  auto giveUp = [&](AFCFileRef file) {
    if (file) calls_.fileClose(afc_, file);
    Post(kSyncDidFinish);
    return false;
  };
  AFCFileRef file = 0;
  if (calls_.fileOpen(afc_, kSyncLockFile, kAfcModeReadWrite, 0, &file) != 0 || !file) return giveUp(0);
  if (Post(kSyncLockRequest) != 0) return giveUp(file);
  bool locked = false;
  for (int attempt = 0; attempt < kLockAttempts && !locked; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kLockRetryPause);
    locked = calls_.fileLock(afc_, file) == 0;
  }
  if (!locked) {
    platform::ProductLog("Phones: the phone's sync lock is held by another program");
    return giveUp(file);
  }
  Post(kSyncDidStart);
  lockFile_ = file;
  return true;
}

bool AfcPhone::EndSync() {
  if (!lockFile_) return false;
  const bool unlocked = calls_.fileUnlock(afc_, lockFile_) == 0;
  // Closing the reference releases the lock on the phone even when unlocking failed.
  calls_.fileClose(afc_, lockFile_);
  lockFile_ = 0;
  Post(kSyncDidFinish);
  return unlocked;
}

}  // namespace phonelist
