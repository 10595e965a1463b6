/*
 * Two path helpers: one finds an extension from the text alone, the other works on disk and, when
 * it returns false, leaves the caller's path as it was.
 */
#include "courier/jobs/common_unit1.h"

#include <QString>
#include <filesystem>
#include <system_error>

#include "platform/special_folders.h"
#include "platform/text.h"

std::u16string GetLowerFileExt(const std::u16string& path) {
  const std::size_t dot = path.rfind(u'.');
  const std::size_t slash = path.rfind(u'/');
  // In "/a.b/song" the dot at 2 precedes the slash at 4, so nothing is cut.
  const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  const std::u16string part = hasExtension ? path.substr(dot) : path;
  return QString::fromStdU16String(part).toLower().toStdU16String();
}

bool GetMyMusicFolder(std::u16string& path) {
  const std::string folder = platform::MusicFolder();
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return false;
  path = platform::Utf8ToUtf16(folder);
  return true;
}
