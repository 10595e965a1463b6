#include "platform/udf_volume_label.h"

#include <dvdread/dvd_reader.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/text.h"

namespace platform {

namespace {

// The device of the UDF file system mounted at `folder`, or empty.
std::string UdfDeviceMountedAt(const std::string& folder) {
  std::error_code error;
  std::string wanted = std::filesystem::weakly_canonical(folder, error).string();
  if (error) return {};
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  // Mount table fields escape blanks and the like as \ooo.
  const auto unescape = [](const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
      const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
      if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
        text +=
            static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
        i += 3;
      } else {
        text += field[i];
      }
    }
    return text;
  };
  std::ifstream mounts("/proc/self/mounts");
  std::string device, mountPoint, type, rest;
  while (mounts >> device >> mountPoint >> type && std::getline(mounts, rest)) {
    if (type.rfind("udf", 0) == 0 && unescape(mountPoint) == wanted && !device.empty() && device[0] == '/')
      return unescape(device);
  }
  return {};
}

}  // namespace

std::u16string GetUdfVolumeLabel(const std::u16string& drive) {
  std::string path = Utf16ToUtf8(drive);
  if (path.empty()) return {};
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  if (S_ISDIR(info.st_mode)) {
    // A folder counts only as the mount point of a UDF volume; its device holds the label.
    path = UdfDeviceMountedAt(path);
    if (path.empty()) return {};
  }
  std::unique_ptr<dvd_reader_t, void (*)(dvd_reader_t*)> reader(DVDOpen(path.c_str()), DVDClose);
  if (!reader) return {};
  char label[33] = {};
  if (DVDUDFVolumeInfo(reader.get(), label, sizeof label, nullptr, 0) != 0) return {};
  return Utf8ToUtf16(ReadFixed(label, sizeof label));
}

}  // namespace platform
