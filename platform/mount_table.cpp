#include "platform/mount_table.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The kernel writes space, tab, newline and backslash in a mount point as \040, \011, \012, \134.
std::string Unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool octal = true;
      int value = 0;
      for (std::size_t k = 1; k <= 3; ++k) {
        if (field[i + k] < '0' || field[i + k] > '7') {
          octal = false;
          break;
        }
        value = value * 8 + (field[i + k] - '0');
      }
      if (octal && value > 0 && value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMountTable(const std::string& text) {
  std::vector<MountEntry> mounts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source, point, type;
    if (!(fields >> source >> point >> type)) continue;
    mounts.push_back({Unescape(point), type});
  }
  return mounts;
}

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return ParseMountTable(text.str());
}

MountEntry MountOf(const std::vector<MountEntry>& mounts, const std::string& path) {
  MountEntry best;
  for (const MountEntry& mount : mounts) {
    const std::string& point = mount.point;
    bool inside = point == "/" || path == point ||
                  (path.size() > point.size() && path.compare(0, point.size(), point) == 0 &&
                   path[point.size()] == '/');
    // Later entries of the same point are mounted over earlier ones.
    if (inside && point.size() >= best.point.size()) best = mount;
  }
  return best;
}

}  // namespace platform
