/*
 * Reports a file system's room from statvfs, unless a probe has been set, whose answer is then
 * passed on unchanged.
 */
#include "outside/trackvault/device_space.h"

#include <sys/statvfs.h>

#include <mutex>

namespace trackvault {

namespace {
std::mutex probeMutex;  // guards probe and spaceProbe
FreeSpaceProbe probe;
SpaceProbe spaceProbe;
}  // namespace

std::optional<std::uint64_t> FreeBytesOf(const std::string& root) {
  {
    std::lock_guard lock(probeMutex);
    // The probe runs with probeMutex held, so it must not call any function of this file.
    if (probe) return probe(root);
  }
  struct statvfs space;
  if (statvfs(root.c_str(), &space) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

std::optional<FileSystemSpace> SpaceOf(const std::string& root) {
  {
    std::lock_guard lock(probeMutex);
    if (spaceProbe) return spaceProbe(root);
  }
  struct statvfs info;
  if (statvfs(root.c_str(), &info) != 0) return std::nullopt;
  const std::uint64_t unit = info.f_frsize;
  // f_bfree includes blocks reserved for the superuser and f_bavail does not: of 100 blocks with
  // 10 free and 5 available, 90 are used, and available and used add up to 95.
  return FileSystemSpace{static_cast<std::uint64_t>(info.f_blocks) * unit,
                         static_cast<std::uint64_t>(info.f_bavail) * unit,
                         static_cast<std::uint64_t>(info.f_blocks - info.f_bfree) * unit};
}

void SetSpaceProbe(SpaceProbe replacement) {
  std::lock_guard lock(probeMutex);
  spaceProbe = std::move(replacement);
}

void SetFreeSpaceProbe(FreeSpaceProbe replacement) {
  std::lock_guard lock(probeMutex);
  probe = std::move(replacement);
}

}  // namespace trackvault
