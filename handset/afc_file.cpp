#include "handset/afc_file.h"

#include "handset/mobile_device_binding.h"

std::int32_t AfcFile::Open(const char* path, std::uint32_t mode) {
  Close();
  file_ = 0;
  const std::int32_t result = mobile_device::AFCFileRefOpen(connection_, path, mode, 0, &file_);
  open_ = result == 0;
  return result;
}

std::int32_t AfcFile::Close() {
  if (!open_) return 0;
  open_ = false;
  return mobile_device::AFCFileRefClose(connection_, file_);
}
