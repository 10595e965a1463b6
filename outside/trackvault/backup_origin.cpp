/*
 * Turns a BackupOrigin into a small text file and back, and compares two of them. OriginText
 * writes a header line and then "key: value" lines, which ReadBackupOrigin accepts only under that
 * exact header. SameDevice works on the parsed fields, where an empty string or a zero id means
 * unknown.
 */
#include "outside/trackvault/backup_origin.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "outside/trackvault/atomic_file.h"

namespace trackvault {

namespace {

constexpr const char* kOriginSuffix = ".origin";
constexpr const char* kOriginHeader = "TrackVault backup origin 1";
// A side file is a few short lines; anything larger is not ours.
constexpr std::streamsize kMaxOriginBytes = 4096;

// Drops line breaks so that a value can't start a line of its own: "A1\nmodel: X" as a serial
// would otherwise be read back as a model too.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text)
    if (c != '\n' && c != '\r') line.push_back(c);
  return line;
}

}  // namespace

std::string OriginFileOf(const std::string& backup) { return backup + kOriginSuffix; }

std::string OriginText(const BackupOrigin& origin) {
  char id[32];
  std::snprintf(id, sizeof id, "%016" PRIx64, origin.databaseId);
  return std::string(kOriginHeader) + "\nserial: " + OneLine(origin.serial) +
         "\nfirewire: " + OneLine(origin.firewireGuid) + "\nmodel: " + OneLine(origin.model) +
         "\ndatabase: " + id + "\n";
}

std::optional<BackupOrigin> ReadBackupOrigin(const std::string& backup) {
  const std::string file = OriginFileOf(backup);
  struct stat info;
  // lstat doesn't follow links, so a symbolic link in place of the side file is refused like a
  // missing one.
  if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxOriginBytes)
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kOriginHeader) return std::nullopt;
  BackupOrigin origin;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    // The split is at the first ": ", so "serial: A: B" gives the value "A: B".
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "serial") origin.serial = value;
    if (key == "firewire") origin.firewireGuid = value;
    if (key == "model") origin.model = value;
    // Text that isn't hexadecimal leaves the id at 0, which SameDevice never matches.
    if (key == "database") std::sscanf(value.c_str(), "%" SCNx64, &origin.databaseId);
  }
  return origin;
}

bool WriteBackupOrigin(const std::string& backup, const BackupOrigin& origin) {
  const std::string text = OriginText(origin);
  return WriteFileReplacing(OriginFileOf(backup), text.data(), text.size());
}

bool SameDevice(const BackupOrigin& from, const BackupOrigin& device) {
  auto both = [](const std::string& a, const std::string& b) { return !a.empty() && !b.empty(); };
  if (both(from.model, device.model) && from.model != device.model) return false;
  if (both(from.firewireGuid, device.firewireGuid) && from.firewireGuid != device.firewireGuid) return false;
  // Two known serials settle it here: if they differ, equal FireWire ids don't help.
  if (both(from.serial, device.serial)) return from.serial == device.serial;
  if (both(from.firewireGuid, device.firewireGuid)) return true;
  // Neither names itself: the database's own id is all there is.
  return from.databaseId != 0 && from.databaseId == device.databaseId;
}

}  // namespace trackvault
