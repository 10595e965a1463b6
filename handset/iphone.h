#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "handset/amd_connection.h"
#include "handset/i_iphone_medium.h"

// A phone: every slot forwards to its connection, which it owns. Calls may come from the
// host's thread while the phone is being removed on the notification thread, so deleting
// the phone first waits for the calls in progress; later calls are refused.
class IPhone final : public IIPhone {
 public:
  explicit IPhone(std::unique_ptr<CAmdConnection> connection);
  ~IPhone();
  IPhone(const IPhone&) = delete;
  IPhone& operator=(const IPhone&) = delete;

  void Destroy(std::uint32_t deleteFlag) override;
  bool CopyFromDevice(const char16_t* devicePath, const char16_t* localPath) override;
  bool CopyToDevice(const char16_t* localPath, const char16_t* devicePath) override;
  bool FileExists(const char16_t* devicePath) override;
  std::int32_t GetFileSize(const char16_t* devicePath) override;
  bool MakeDirectory(const char16_t* devicePath) override;
  bool RemovePath(const char16_t* devicePath) override;
  bool DirectoryExists(const char16_t* devicePath) override;
  bool IsWritable(const char16_t* deviceFolder) override;
  bool OpenDirectory(const char16_t* deviceFolder) override;
  bool ReadDirectory(char16_t* buffer, std::uint32_t size) override;
  bool CloseDirectory() override;
  bool BeginSync() override;
  bool EndSync() override;

  // Refuses new calls and waits until the calls in progress have returned.
  void Retire();
  const CAmdConnection* connection() const { return connection_.get(); }

 private:
  // Runs `operation` on the connection unless the phone is retired or has none.
  template <class Result, class Operation>
  Result Forward(Result refused, Operation operation);

  std::unique_ptr<CAmdConnection> connection_;
  std::mutex mutex_;  // guards activeCalls_ and retired_
  std::condition_variable idle_;
  int activeCalls_ = 0;
  bool retired_ = false;
};
