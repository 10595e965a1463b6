#include "handset/iphone.h"

IPhone::IPhone(std::unique_ptr<CAmdConnection> connection) : connection_(std::move(connection)) {}

IPhone::~IPhone() { Retire(); }

void IPhone::Destroy(std::uint32_t deleteFlag) {
  Retire();
  if (deleteFlag)
    delete this;
  else
    this->~IPhone();
}

void IPhone::Retire() {
  std::unique_lock lock(mutex_);
  retired_ = true;
  idle_.wait(lock, [&] { return activeCalls_ == 0; });
}

template <class Result, class Operation>
Result IPhone::Forward(Result refused, Operation operation) {
  {
    std::lock_guard lock(mutex_);
    if (retired_ || !connection_) return refused;
    ++activeCalls_;
  }
  Result result = operation(*connection_);
  {
    // Notified under the lock: once Retire sees no call left it may delete the phone, and
    // with it the condition this thread would still be signalling.
    std::lock_guard lock(mutex_);
    --activeCalls_;
    idle_.notify_all();
  }
  return result;
}

bool IPhone::CopyFromDevice(const char16_t* devicePath, const char16_t* localPath) {
  return Forward(false, [&](CAmdConnection& c) { return c.CopyFromDevice(devicePath, localPath); });
}
bool IPhone::CopyToDevice(const char16_t* localPath, const char16_t* devicePath) {
  return Forward(false, [&](CAmdConnection& c) { return c.CopyToDevice(localPath, devicePath); });
}
bool IPhone::FileExists(const char16_t* devicePath) {
  return Forward(false, [&](CAmdConnection& c) { return c.FileExists(devicePath); });
}
std::int32_t IPhone::GetFileSize(const char16_t* devicePath) {
  return Forward(std::int32_t{0}, [&](CAmdConnection& c) { return c.GetFileSize(devicePath); });
}
bool IPhone::MakeDirectory(const char16_t* devicePath) {
  return Forward(false, [&](CAmdConnection& c) { return c.MakeDirectory(devicePath); });
}
bool IPhone::RemovePath(const char16_t* devicePath) {
  return Forward(false, [&](CAmdConnection& c) { return c.RemovePath(devicePath); });
}
bool IPhone::DirectoryExists(const char16_t* devicePath) {
  return Forward(false, [&](CAmdConnection& c) { return c.DirectoryExists(devicePath); });
}
bool IPhone::IsWritable(const char16_t* deviceFolder) {
  return Forward(false, [&](CAmdConnection& c) { return c.IsWritable(deviceFolder); });
}
bool IPhone::OpenDirectory(const char16_t* deviceFolder) {
  return Forward(false, [&](CAmdConnection& c) { return c.OpenDirectory(deviceFolder); });
}
bool IPhone::ReadDirectory(char16_t* buffer, std::uint32_t size) {
  return Forward(false, [&](CAmdConnection& c) { return c.ReadDirectory(buffer, size); });
}
bool IPhone::CloseDirectory() {
  return Forward(false, [&](CAmdConnection& c) { return c.CloseDirectory(); });
}
bool IPhone::BeginSync() {
  return Forward(false, [&](CAmdConnection& c) { return c.BeginSync(); });
}
bool IPhone::EndSync() {
  return Forward(false, [&](CAmdConnection& c) { return c.EndSync(); });
}
