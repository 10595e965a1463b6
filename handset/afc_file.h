#pragma once

#include <cstdint>

#include "plug/mobile_device_api.h"

// A file of the phone opened over an AFC connection, closed when its owner goes.
class AfcFile {
 public:
  explicit AfcFile(AFCConnection* connection) : connection_(connection) {}
  ~AfcFile() { Close(); }
  AfcFile(const AfcFile&) = delete;
  AfcFile& operator=(const AfcFile&) = delete;

  // AFCFileRefOpen's result; on 0 the reference is held until Close. Any file held before is
  // closed first.
  std::int32_t Open(const char* path, std::uint32_t mode);
  AFCFileRef get() const { return file_; }
  // Closes it now: AFCFileRefClose's result, 0 when nothing is held.
  std::int32_t Close();
  // Lets go of the reference without closing it.
  void Release() { open_ = false; }

 private:
  AFCConnection* connection_;
  AFCFileRef file_ = 0;
  bool open_ = false;
};
