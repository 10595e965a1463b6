#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "handset/mobile_device_binding.h"

// The file operations of one phone over the session's AFC connection. Device paths are
// converted to UTF-8 (at most 1023 bytes; a longer path is refused, never cut). Copies in
// either direction write a new file beside the target and swap it in only when complete,
// so a failed copy leaves the old file as it was.
class CAmdConnection {
 public:
  // Set when the device reports a total capacity of 0: the connection is then unusable.
  static constexpr std::int32_t kNoCapacity = 10;

  CAmdConnection() = default;
  ~CAmdConnection();
  CAmdConnection(const CAmdConnection&) = delete;
  CAmdConnection& operator=(const CAmdConnection&) = delete;

  // Once, right after construction: makes the private backup folder and reads the space.
  void ReadDeviceSpace();
  // Once, after ReadDeviceSpace: backs up the iTunes database and makes the music folders.
  void PrepareDevice();
  std::uint64_t GetFreeBytes();
  std::int32_t errorCode() const { return errorCode_; }
  std::uint64_t totalBytes() const { return totalBytes_; }
  const std::string& backupFolder() const { return backupFolder_; }

  bool CopyFromDevice(const char16_t* devicePath, const char16_t* localPath);
  bool CopyToDevice(const char16_t* localPath, const char16_t* devicePath);
  bool FileExists(const char16_t* devicePath);
  std::int32_t GetFileSize(const char16_t* devicePath);
  bool MakeDirectory(const char16_t* devicePath);
  bool RemovePath(const char16_t* devicePath);
  bool DirectoryExists(const char16_t* devicePath);
  bool IsWritable(const char16_t* deviceFolder);
  bool OpenDirectory(const char16_t* deviceFolder);
  bool ReadDirectory(char16_t* buffer, std::uint32_t size);
  bool CloseDirectory();
  bool BeginSync();
  bool EndSync();

 private:
  bool ReadDeviceInformation(std::uint64_t* freeBytes, std::uint64_t* totalBytes);
  bool CopyFromDeviceUtf8(const std::string& devicePath, const std::string& localPath, bool missingIsSuccess);
  bool RemoveDevicePath(const std::string& devicePath);
  bool SwapIn(const std::string& partial, const std::string& target);

  std::int32_t errorCode_ = 0;
  std::string backupFolder_;  // with a trailing "/", or empty
  std::uint64_t totalBytes_ = 0;
  std::mutex directoryMutex_;  // guards directoryHandle_
  AFCDirectory* directoryHandle_ = nullptr;
};
